#pragma once
// Writes playlists into a phone through the companion app's "playlists" restore
// service (name and members; the phone chooses the ids); the cache
// ("playlists.db") keeps each acknowledged playlist once.
#include "AndroidRestoreThread.h"

#include "core/Playlist.h"

#include <QList>

class LocalPlaylistDb;

class AndroidRestorePlaylistThread : public AndroidRestoreThread {
    Q_OBJECT
public:
    AndroidRestorePlaylistThread(const AndroidDevice* device, LocalPlaylistDb* db, QList<_Playlist> items,
                                 ProgressForm* progress, QObject* parent);

protected:
    int itemCount() const override { return int(items_.size()); }
    void sendItem(int i) override;
    void storeItem(int i) override;
    QString progressText(int sent, int total) const override;
    QString successText(int sent) const override;

private:
    LocalPlaylistDb* cache_;
    QList<_Playlist> items_;
};
