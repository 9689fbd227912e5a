#pragma once
#include "core/Bookmark.h"

#include <QList>

// Read interface of bookmarks, implemented by the local database of the kind
// and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class IBookmarkDb {
public:
    virtual ~IBookmarkDb() = default;
    // The roots of the bookmark tree. The caller owns the roots; deleting a
    // root deletes its subtree. Throws std::exception on failure.
    virtual QList<_Bookmark*> load() = 0;
};
