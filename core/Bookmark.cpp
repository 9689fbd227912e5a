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

_Bookmark::~_Bookmark() { qDeleteAll(children); }

qint32 _Bookmark::countBookmarks() const {
    qint32 count = 0;
    for (const _Bookmark* child : children)
        count += child->type != 0 ? child->countBookmarks() : 1;
    return count;
}

bool bookmarkLessThan(const _Bookmark* a, const _Bookmark* b) {
    if (a->orderIndex != b->orderIndex)
        return a->orderIndex < b->orderIndex;
    return a->title < b->title;
}
