#include "Bookmark.h"

#include <utility>

_Bookmark::_Bookmark(_Bookmark* parent, quint8 type, QString title, QString url, qint32 orderIndex,
                     QString srcId, qint64 id)
    : id(id),
      type(type),
      title(std::move(title)),
      url(std::move(url)),
      orderIndex(orderIndex),
      srcId(std::move(srcId)),
      parent(parent) {}

// Both walks go without recursion: a tree read from a phone or a file may
// nest deeper than the stack allows.
_Bookmark::~_Bookmark() {
    QList<_Bookmark*> pending = std::exchange(children, {});
    while (!pending.isEmpty()) {
        _Bookmark* node = pending.takeLast();
        pending.append(std::exchange(node->children, {}));
        delete node;
    }
}

qint32 _Bookmark::countBookmarks() const {
    qint32 count = 0;
    QList<const _Bookmark*> pending(children.cbegin(), children.cend());
    while (!pending.isEmpty()) {
        const _Bookmark* node = pending.takeLast();
        if (node->type == 0)
            ++count;
        else
            pending.append(QList<const _Bookmark*>(node->children.cbegin(), node->children.cend()));
    }
    return count;
}

bool bookmarkLessThan(const _Bookmark* a, const _Bookmark* b) {
    if (a->orderIndex != b->orderIndex)
        return a->orderIndex < b->orderIndex;
    return a->title < b->title;
}
