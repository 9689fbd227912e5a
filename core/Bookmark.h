#pragma once
// One bookmark or bookmark folder, a node of a tree. A folder owns its
// children; whoever receives a list of roots from a reader owns the roots,
// and deleting a root deletes its subtree. Nodes are not copyable (a copy
// would share the owned children).
#include <QList>
#include <QString>

struct _Bookmark {
    qint64 id = 0;         // row id in bookmarks.db; 0: not stored
    quint8 type = 0;       // 1 folder, 0 bookmark
    QString title;
    QString url;           // empty for folders
    qint32 orderIndex = 0; // position among the siblings
    QString srcId;
    _Bookmark* parent = nullptr;   // not owned
    QList<_Bookmark*> children;    // owned

    // Stores parent but does not append the node to parent->children: the
    // builder of the tree does that.
    _Bookmark(_Bookmark* parent, quint8 type, QString title, QString url, qint32 orderIndex, QString srcId,
              qint64 id = 0);
    ~_Bookmark();
    _Bookmark(const _Bookmark&) = delete;
    _Bookmark& operator=(const _Bookmark&) = delete;

    // Bookmarks (type 0) below this node; folders count their content, the
    // node itself is not counted.
    qint32 countBookmarks() const;
};

// Order index ascending; equal indexes by title (UTF-16 code units).
bool bookmarkLessThan(const _Bookmark* a, const _Bookmark* b);
