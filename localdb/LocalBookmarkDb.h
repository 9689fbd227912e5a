#pragma once
#include "AbsLocalDb.h"
#include "IBookmarkDb.h"

#include <QList>

// The bookmarks file "bookmarks.db": one table of folders (type 1) and
// bookmarks (type 0) linked by parent id, NULL at the top level. Folders are
// matched by parent and title (exact), bookmarks by parent and address
// (ASCII case ignored), so storing a tree that is already there adds nothing.
// Used by one thread at a time; failures throw std::exception, except count().
class LocalBookmarkDb : public AbsLocalDb, public IBookmarkDb {
public:
    explicit LocalBookmarkDb(const QString& path);
    ~LocalBookmarkDb() override;

    void open() override;
    // The roots of the stored tree, bookmarks before folders at every level,
    // each by order index then id. Rows whose parent is missing or is no
    // folder are left out. The caller owns the roots.
    QList<_Bookmark*> load() override;
    // Bookmarks only; folders are not counted.
    qint64 count() noexcept;
    // Stores node with its subtree below the chain of its ancestors (which is
    // stored too, without the ancestors' other children). Appends to
    // *inserted (may be null) every node of the caller's for which a new row
    // was written, in order. A changed order index of a matched row is
    // updated. Runs in a nested transaction: an exception rolls back the
    // enclosing transaction whole (its later commit then fails) and takes
    // this call's nodes out of *inserted again.
    void insertBookmarkTree(_Bookmark* node, QList<_Bookmark*>* inserted);
    // Deletes the node's row and, first, those of its children as its
    // children list gives them.
    void deleteBookmark(const _Bookmark* node);

private:
    qint64 insertFolder(qint64 parentId, _Bookmark* folder, QList<_Bookmark*>* inserted);
    qint64 insertBookmark(qint64 parentId, _Bookmark* bookmark, QList<_Bookmark*>* inserted);
    qint64 insertFolderPath(_Bookmark* folder, QList<_Bookmark*>* inserted);
    void insertSubtree(qint64 parentId, _Bookmark* node, QList<_Bookmark*>* inserted);
    qint64 findOrInsert(qint64 parentId, _Bookmark* node, QList<_Bookmark*>* inserted);
};
