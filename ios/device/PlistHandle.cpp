#include "PlistHandle.h"
#include "PlistText.h"

#include <plist/plist.h>

namespace {

bool isBelowOrAt(plist_t node, plist_t ancestor) {
    for (plist_t p = node; p; p = plist_get_parent(p))
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

PlistHandle::PlistHandle(void* node, bool owned, QSharedPointer<PlistHandle> owner)
    : node_(node), owned_(owned), owner_(std::move(owner)) {}

PlistHandle::~PlistHandle() {
    // An owned node is always a root; the parent test guards against a caller
    // that wrapped a node of someone else's tree as owned.
    if (owned_ && node_ && !plist_get_parent(node_))
        plist_free(node_);
}

void* PlistHandle::node() const noexcept { return node_; }

PlistHandle* PlistHandle::top() noexcept {
    PlistHandle* h = this;
    while (h->owner_)
        h = h->owner_.data();
    return h;
}

void PlistHandle::track(const QSharedPointer<PlistHandle>& h) {
    if (tracked_.size() >= pruneAt_) {
        tracked_.removeIf([](const QWeakPointer<PlistHandle>& w) { return w.isNull(); });
        pruneAt_ = std::max<qsizetype>(64, 2 * tracked_.size());
    }
    tracked_.append(h);
}

void PlistHandle::invalidateBelow(void* removed) noexcept {
    if (node_ && isBelowOrAt(node_, removed)) {
        node_ = nullptr;
        owned_ = false;
    }
    for (const QWeakPointer<PlistHandle>& w : std::as_const(tracked_)) {
        const QSharedPointer<PlistHandle> h = w.toStrongRef();
        if (h && h->node_ && isBelowOrAt(h->node_, removed)) {
            h->node_ = nullptr;
            h->owned_ = false;
        }
    }
}

void PlistHandle::freeNode() noexcept {
    plist_t n = node_;
    if (!n)
        return;
    plist_t parent = plist_get_parent(n);
    top()->invalidateBelow(n);
    node_ = nullptr;
    owned_ = false;
    if (!parent) {
        plist_free(n);
    } else if (plist_get_node_type(parent) == PLIST_ARRAY) {
        plist_array_remove_item(parent, plist_array_get_item_index(n));
    } else if (plist_get_node_type(parent) == PLIST_DICT) {
        // A key cut at a NUL may name another entry: remove only this one.
        const QByteArray key = plistTextBytes(plist_dict_item_get_key(n));
        if (plist_dict_get_item(parent, key.constData()) == n)
            plist_dict_remove_item(parent, key.constData());
    }
}

QSharedPointer<PlistHandle> PlistHandle::child(const QSharedPointer<PlistHandle>& container, void* node) {
    if (!container || !node)
        return QSharedPointer<PlistHandle>::create(nullptr, false);
    auto h = QSharedPointer<PlistHandle>::create(node, false, container);
    container->top()->track(h);
    return h;
}

void* PlistHandle::adopt(const QSharedPointer<PlistHandle>& container, const QSharedPointer<PlistHandle>& item) {
    plist_t n = item ? item->node() : nullptr;
    if (!n)
        return nullptr;
    // A node with a parent belongs to another container, and a container's own
    // ancestor would make a cycle: both go in as copies.
    if (plist_get_parent(n) || isBelowOrAt(container->node(), n))
        return plist_copy(n);
    PlistHandle* itemTop = item.data();
    PlistHandle* newTop = container->top();
    if (itemTop == newTop)  // the item is the top of the container's own chain but not its tree root
        return plist_copy(n);
    item->owned_ = false;
    item->owner_ = container;
    newTop->tracked_.append(item);
    newTop->tracked_.append(item->tracked_);
    item->tracked_.clear();
    return n;
}

bool PlistHandle::appendTo(const QSharedPointer<PlistHandle>& array, const QSharedPointer<PlistHandle>& item) {
    plist_t a = array ? array->node() : nullptr;
    if (!a || plist_get_node_type(a) != PLIST_ARRAY)
        return false;
    plist_t n = adopt(array, item);
    if (!n)
        return false;
    plist_array_append_item(a, n);
    return true;
}

bool PlistHandle::setIn(const QSharedPointer<PlistHandle>& dict, const QByteArray& key,
                        const QSharedPointer<PlistHandle>& item) {
    plist_t d = dict ? dict->node() : nullptr;
    if (!d || plist_get_node_type(d) != PLIST_DICT)
        return false;
    plist_t n = adopt(dict, item);
    if (!n)
        return false;
    if (plist_t old = plist_dict_get_item(d, key.constData()))
        dict->top()->invalidateBelow(old);
    plist_dict_set_item(d, key.constData(), n);
    return true;
}
