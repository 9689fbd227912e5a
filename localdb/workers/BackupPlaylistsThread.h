#pragma once
// Stores playlists into a local database inside one transaction, reporting
// through a ProgressForm. Constructed on the page's stack; the page keeps the
// database alive and does not touch it until wait() has returned. A cancel
// rolls back and reports nothing; a failure rolls back and reports the error.
#include "core/Playlist.h"

#include <QThread>

class LocalPlaylistDb;
class ProgressForm;

class BackupPlaylistsThread : public QThread {
    Q_OBJECT
public:
    // records is copied.
    BackupPlaylistsThread(LocalPlaylistDb* db, const QList<_Playlist>& records, ProgressForm* form, QObject* parent = nullptr);
    ~BackupPlaylistsThread() override;

protected:
    void run() override;

private:
    LocalPlaylistDb* db_;
    QList<_Playlist> records_;
    ProgressForm* form_;
};
