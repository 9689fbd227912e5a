#pragma once
#include "core/Playlist.h"

#include <QList>

// Read interface of one data kind, implemented by the local database of the
// kind and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class IPlaylistDb {
public:
    virtual ~IPlaylistDb() = default;
    // every playlist by name. Throws std::exception on failure.
    virtual QList<_Playlist> load() = 0;
};
