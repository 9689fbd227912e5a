#pragma once
// The libplist node behind CFType and PlistNode, shared by every copy of one
// wrapper. A node is either the root of a tree this handle owns, or a node
// inside a tree that another handle owns; then `owner` keeps that handle
// alive, so a child read out of a container stays valid for as long as any
// wrapper of it lives, whatever happens to the container's wrappers.
//
// The handle at the top of an owner chain keeps a list of every handle that
// points into its tree; when a node is removed from the tree or the tree is
// freed, the handles inside the removed part are emptied, so no wrapper ever
// reads freed memory.
//
// A tree (all handles chained to one top) is used by one thread at a time;
// copies of a QSharedPointer may cross threads (the count is atomic).
#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QWeakPointer>

class PlistHandle {
public:
    // node: a plist_t or NULL. owned: this handle frees the node when it goes.
    // owner: the handle whose tree holds node (for children), else null.
    PlistHandle(void* node, bool owned, QSharedPointer<PlistHandle> owner = {});
    ~PlistHandle();
    PlistHandle(const PlistHandle&) = delete;
    PlistHandle& operator=(const PlistHandle&) = delete;

    // The node, or NULL when empty or when the tree it lives in was freed.
    void* node() const noexcept;
    bool owned() const noexcept { return owned_; }

    // Frees the node now, whatever the owned flag: a root with its tree, a
    // node inside a container after taking it out of the container. Every
    // wrapper of the freed nodes becomes empty.
    void freeNode() noexcept;

    // Wraps a node of this handle's tree (a child, grandchild...) not owned;
    // the result keeps this handle alive.
    static QSharedPointer<PlistHandle> child(const QSharedPointer<PlistHandle>& container, void* node);

    // Puts item into the container's tree: appended to an array, or set under
    // key in a dictionary (an existing entry of that key is replaced). An item
    // that already has a parent, or is the container or one of its ancestors,
    // is deep-copied instead, so no node ever gets two owners. Otherwise the
    // item passes to the container: its handle stops owning it and keeps the
    // container alive. Returns false when nothing was inserted (wrong kind of
    // container, empty item).
    static bool appendTo(const QSharedPointer<PlistHandle>& array, const QSharedPointer<PlistHandle>& item);
    static bool setIn(const QSharedPointer<PlistHandle>& dict, const QByteArray& key,
                      const QSharedPointer<PlistHandle>& item);

private:
    // The node to insert for item: item's own node (ownership moves) or a copy.
    static void* adopt(const QSharedPointer<PlistHandle>& container, const QSharedPointer<PlistHandle>& item);
    PlistHandle* top() noexcept;
    void track(const QSharedPointer<PlistHandle>& h);
    // Empties every tracked handle whose node is removed or lies below it.
    void invalidateBelow(void* removed) noexcept;

    void* node_;
    bool owned_;
    QSharedPointer<PlistHandle> owner_;
    QList<QWeakPointer<PlistHandle>> tracked_;  // on the top handle only
    qsizetype pruneAt_ = 64;
};
