/*
 * Supplies playlists to the shared batched restore. Each item is one unflushed "$playlist:" line
 * built by restorelines, and each acknowledged item is inserted into the playlist cache.
 */
#include "AndroidRestorePlaylistThread.h"

#include "android/restorelines.h"
#include "localdb/LocalPlaylistDb.h"

AndroidRestorePlaylistThread::AndroidRestorePlaylistThread(const AndroidDevice* device, LocalPlaylistDb* db,
                                                           QList<_Playlist> items, ProgressForm* progress,
                                                           QObject* parent)
    : AndroidRestoreThread(device, db, progress, parent, QStringLiteral("playlists")), cache_(db),
      items_(std::move(items)) {}

void AndroidRestorePlaylistThread::sendItem(int i) {
    send(QStringLiteral("$playlist:"), restorelines::playlist(items_.at(i)), false);
}

// Runs between the base's beginWrites and keepWrites, and only after the phone has answered the
// item's batch.
void AndroidRestorePlaylistThread::storeItem(int i) { cache_->insertPlaylist(items_.at(i)); }

QString AndroidRestorePlaylistThread::progressText(int sent, int total) const {
    return tr("Playlists:%1 / %2").arg(sent).arg(total);
}

QString AndroidRestorePlaylistThread::successText(int sent) const {
    return tr("IDS_EXPORT_PLAYLISTS_TO_ANDROID_SUC_%1").arg(sent);
}
