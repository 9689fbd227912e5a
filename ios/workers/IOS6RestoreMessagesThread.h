#pragma once
// Puts chosen messages into the message database of an iTunes-format backup
// folder. The device's own messages (from the cached copy of the backup's
// database) and the chosen ones are written into a work copy in one merged
// order (sortRestoreMerge), so new row ids follow time; the device's own
// triggers stay out of the merge and come back as they were; the work copy then
// replaces the backup's database, the chosen messages' attachment files join
// the backup and "Manifest.mbdb" is rewritten, all through one
// BackupTransaction: a failure or a cancel leaves the backup as it was. The
// work copy is removed at the end of every run.
//
// The caller constructs it on its stack, starts it, runs the dialog and
// waits; then reads the counts.
#include <QDir>
#include <QList>
#include <QString>
#include <QThread>

struct _MsgMessage;
class IOS6MessageDb;
class ProgressForm;

class IOS6RestoreMessagesThread : public QThread {
    Q_OBJECT
public:
    // messages and cachedDb stay the caller's and must not change while the
    // thread runs; cachedDb is closed by the run.
    IOS6RestoreMessagesThread(const QString& mobileCountryCode, const QList<_MsgMessage*>* messages,
                              IOS6MessageDb* cachedDb, const QDir& backupFolder, ProgressForm* form,
                              QObject* parent = nullptr);
    ~IOS6RestoreMessagesThread() override;

    // Chosen messages left out because their chat is unknown.
    qint32 unknownChatCount = 0;
    // Chosen messages accepted for the merge.
    qint32 restoredCount = 0;
    // Accepted messages the merge added: those whose guid the device's
    // database (or an earlier chosen message) already had are not counted.
    qint32 addedCount = 0;
    // Chosen messages left out because the device's database has no
    // item_type column for their event; counted in neither of the above.
    qint32 unsupportedCount = 0;

    // "HomeDomain" "Library/SMS/sms.db" inside a backup folder.
    static constexpr char kMessageDbFile[] = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";

protected:
    void run() override;

private:
    void merge(const QString& workPath, QList<const _MsgMessage*>& withAttachments);
    void replaceInBackup(const QString& workPath, const QList<const _MsgMessage*>& withAttachments);

    QString mobileCountryCode_;
    const QList<_MsgMessage*>* messages_;
    IOS6MessageDb* cachedDb_;
    QDir backupFolder_;
    ProgressForm* form_;
};
