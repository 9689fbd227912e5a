#include "BackupNotesThread.h"

#include "BackupProgress.h"
#include "localdb/LocalNotesDb.h"

BackupNotesThread::BackupNotesThread(LocalNotesDb* db, const QList<_Note>& records, ProgressForm* form,
                                     QObject* parent)
    : QThread(parent), db_(db), records_(records), form_(form) {}

BackupNotesThread::~BackupNotesThread() = default;

void BackupNotesThread::run() {
    const qint64 done = backupprogress::storeAll(
        *db_, form_, records_, tr("IDS_BACKUPING_NOTES"), QStringLiteral("Notes:%1 / %2"),
        [](const _Note&) { return 1; }, [this](const _Note& note) { db_->saveNote(note); });
    if (done >= 0)
        reportSuccess(form_, tr("IDS_SUC_BACKUP_%1_NOTES").arg(done));
}
