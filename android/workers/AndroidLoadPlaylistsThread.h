#pragma once
// Fills a phone's playlists cache ("playlists.db") from the companion app's
// "playlists" service: one "$playlist:" line per playlist (phone id, Base64
// name, Base64 members joined by "/"). Playlists of equal name and members
// are kept once; the phone's ids are not kept.
#include "AndroidLoadThread.h"

class LocalPlaylistDb;

class AndroidLoadPlaylistsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadPlaylistsThread(const AndroidDevice* device, LocalPlaylistDb* db, ProgressForm* progress,
                               QObject* parent);

protected:
    void load() override;

private:
    LocalPlaylistDb* playlists_;
};
