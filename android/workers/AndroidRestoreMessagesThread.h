#pragma once
// Writes chosen messages with their attachments into an Android phone
// through the companion app's "mms2" restore service, and records each one
// in the phone's cache message database (the one AndroidLoadMessagesThread
// fills), so that a message already there is never sent twice.
//
// Android lets only the default messaging app write messages: when the app
// says it is not, the user is asked (a tip the worker waits for) to let it
// become the default for the time of the transfer.
//
// Messages go in date order, in batches of at most 100, each acknowledged by
// the phone. A message is recorded once the phone has answered after it (its
// last attachment's "." or its batch's "$batch:"), and what was recorded
// stays even when the transfer fails or is cancelled: a later transfer sends
// only the rest. Pictures are scaled to at most 1080 pixels on their longer
// side; other files go in Base64 lines of 512 KiB of bytes. Only attachment
// files that lie inside their message database's file-relay folder are read.
//
// The caller keeps the device record, the messages and the dialog alive and
// unchanged until its wait for the thread has returned.
#include "AndroidServiceThread.h"

#include "export/ExportMessagesDb.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

struct _MsgAttachment;
struct _MsgMessage;

class AndroidRestoreMessagesThread : public AndroidServiceThread {
    Q_OBJECT
public:
    // Keeps the messages (item type 0 with a correspondent), counts the rest
    // as skipped, and sorts the kept ones in the message order.
    AndroidRestoreMessagesThread(const AndroidDevice* device, const QList<_MsgMessage*>& messages,
                                 ProgressForm* progress, QObject* parent);
    ~AndroidRestoreMessagesThread() override;

    // The attachment file to read: the local path, links resolved, when it
    // lies inside the "file-relay" folder it names; else empty.
    static QString sourceFile(const _MsgAttachment& attachment);
    // text fit for a field of the "$atta:" line: "," and control characters
    // become "_".
    static QString lineField(const QString& text);

protected:
    void runService() override;
    QString successText() const override;

private:
    void exchange();
    void sendMessage(const _MsgMessage& message);
    void sendAttachment(const _MsgAttachment& attachment);
    bool sendPicture(const QString& path, const QString& mime);
    bool sendChunks(const QString& path, const QString& name);
    void sendDataLine(const QByteArray& bytes);
    // Records the messages the phone has answered after.
    void confirm();

    QList<_MsgMessage*> messages_;
    ExportMessagesDb writer_;
    int skipped_ = 0;
    QByteArray buffer_;  // attachment chunks, sized at first use

    int handled_ = 0;
    int unreadable_ = 0;
    bool switchedApp_ = false;
    QList<const _MsgMessage*> unconfirmed_;
    QSet<QString> unconfirmedHashes_;
};
