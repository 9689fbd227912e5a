#include "BackupPlaylistsThread.h"

#include "BackupProgress.h"
#include "localdb/LocalPlaylistDb.h"

BackupPlaylistsThread::BackupPlaylistsThread(LocalPlaylistDb* db, const QList<_Playlist>& records,
                                             ProgressForm* form, QObject* parent)
    : QThread(parent), db_(db), records_(records), form_(form) {}

BackupPlaylistsThread::~BackupPlaylistsThread() = default;

void BackupPlaylistsThread::run() {
    const qint64 done = backupprogress::storeAll(
        *db_, form_, records_, QString(), QStringLiteral("Playlists:%1 / %2"), [](const _Playlist&) { return 1; },
        [this](const _Playlist& playlist) { db_->insertPlaylist(playlist); });
    if (done >= 0)
        reportSuccess(form_, tr("IDS_SUC_BACKUP_%1_PLAYLISTS").arg(done));
}
