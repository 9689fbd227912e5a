#include "BackupBookmarsThread.h"

#include "BackupProgress.h"
#include "localdb/LocalBookmarkDb.h"

BackupBookmarsThread::BackupBookmarsThread(LocalBookmarkDb* db, const QList<_Bookmark*>& records, ProgressForm* form,
                                           QObject* parent)
    : QThread(parent), db_(db), records_(records), form_(form) {}

BackupBookmarsThread::~BackupBookmarsThread() = default;

void BackupBookmarsThread::run() {
    const qint64 done = backupprogress::storeAll(
        *db_, form_, records_, tr("IDS_BACKUPING_BOOKMARKS"), QStringLiteral("Bookmarks:%1 / %2"),
        [](const _Bookmark* root) -> qint64 { return root->type == 1 ? root->countBookmarks() : 1; },
        [this](_Bookmark* root) {
            QList<_Bookmark*> written;  // the rows newly written; not needed here
            db_->insertBookmarkTree(root, &written);
        });
    if (done >= 0)
        reportSuccess(form_, tr("IDS_SUC_BACKUP_%1_BOOKMARKS").arg(done));
}
