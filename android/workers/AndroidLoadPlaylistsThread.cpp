/*
 * Fills the playlists cache through loadItems. Each "$playlist:" line's fields are parsed and
 * inserted inside the one transaction that loadItems commits after "$bye:", so a cancelled or
 * failed load inserts nothing.
 */
#include "AndroidLoadPlaylistsThread.h"

#include "android/backuplines.h"
#include "localdb/LocalPlaylistDb.h"

AndroidLoadPlaylistsThread::AndroidLoadPlaylistsThread(const AndroidDevice* device, LocalPlaylistDb* db,
                                                       ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), playlists_(db) {}

void AndroidLoadPlaylistsThread::load() {
    loadItems(
        QStringLiteral("playlists"), QStringLiteral("$playlist:"),
        QStringLiteral("invalid command($end:,$playlist:), "),
        [](int n, int total) { return tr("Playlists:%1 / %2").arg(n).arg(total); },
        [this](const QStringList& fields) { playlists_->insertPlaylist(backuplines::parsePlaylist(fields)); });
}
