#pragma once
// Copies the attachment files of a list of messages into a new folder under
// their own names, each copy carrying its message's time. Only files inside
// the message database's "file-relay" folder are copied; a copy that fails
// is counted apart and reported, never counted as copied. A cancel removes
// what this run made: the folder when the run created it, else its copies.
//
// The caller constructs it on its stack, starts it, runs the dialog and
// waits; the records must stay unchanged until it has ended.
#include <QDir>
#include <QList>
#include <QString>
#include <QThread>

struct _MsgAttachment;
struct _MsgMessage;
class ProgressForm;

class AttachmentExtractThread : public QThread {
    Q_OBJECT
public:
    // fileRelayRoot: the database's "file-relay" folder.
    AttachmentExtractThread(ProgressForm* progress, const QList<_MsgMessage*>& messages, const QString& folder,
                            const QString& fileRelayRoot, QObject* parent = nullptr);
    ~AttachmentExtractThread() override;

    // The name of a's copy: the last part of its device path, cleaned; an
    // empty, "." or ".." name becomes "attachment-<row id>" with a suffix
    // from its MIME type.
    static QString copyName(const _MsgAttachment& a);

protected:
    void run() override;

private:
    void discard(bool createdFolder, const QStringList& copies) const;

    ProgressForm* progress_;
    QList<_MsgMessage*> messages_;
    QDir folder_;
    QString fileRelayRoot_;
};
