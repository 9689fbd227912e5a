#pragma once
// Keeps a phone's cache message database (AndroidDevice::cacheDir, written
// only through ExportMessagesDb) in step with the phone, from the companion
// app's "mms2" backup service.
//
// Two tables beside the messages remember what the loads wrote:
// parent_hash(child, parent) names, for each message row a load wrote, the
// row's logic hash (child) and the hash of the phone message it came from
// (parent); valid_hash holds the phone messages seen by the current load. A
// phone message already in parent_hash is neither written nor fetched again
// (its attachments are refused with "0"); after the phone's "$bye:" the rows
// of phone messages not seen any more are deleted. Rows no load wrote (such as
// those of the messages restore) are never deleted here.
//
// One phone message can give several rows: its text, one per text part, and
// one per other part (text U+FFFC and the part as its only attachment). Only
// SMIL layout parts and parts without a type are dropped.
//
// The whole load is one transaction: a cancel or failure leaves the rows as
// the previous load left them (attachment files already copied stay on disk).
#include "AndroidLoadThread.h"

#include "export/ExportMessagesDb.h"

#include <QSet>
#include <QString>

#include <memory>

struct _MsgMessage;
class QTemporaryFile;

class AndroidLoadMessagesThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadMessagesThread(const AndroidDevice* device, ProgressForm* progress, QObject* parent);
    ~AndroidLoadMessagesThread() override;

    // The name under which a part of the phone is stored: safeFileName of the
    // wire name, "Unknown2" when nothing is left, and made unique (case
    // ignored) among the names already in used, to which it is added.
    static QString attachmentName(const QString& wireName, QSet<QString>& used);

protected:
    void load() override;

private:
    void exchange();
    void loadBatch();
    void loadMessage(const QString& payload);
    // Receives one part of message and stores the row it gives, if any.
    void receivePart(_MsgMessage& message, const QString& phoneHash, QSet<QString>& names);
    // The load's one file for the part being received, emptied.
    QTemporaryFile& emptyPartFile();
    void store(const _MsgMessage& message, const QString& phoneHash);
    void removeVanished();

    ExportMessagesDb writer_;
    // Parts pass through one file, made at the first and removed when the
    // load ends: the writer copies each part before the next comes.
    std::unique_ptr<QTemporaryFile> partFile_;
    int total_ = -1;
    int received_ = 0;
};
