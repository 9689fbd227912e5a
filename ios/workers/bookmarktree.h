#pragma once
// The bookmark tree of the records a device sends, whatever their order: a
// record whose parent never arrived, the record that closes a parent cycle
// and a record nested deeper than kMaxBookmarkDepth become top-level, so no
// device tree can make the recursive store or the release of the tree run
// out of stack. Pure; never throws.
#include <QList>
#include <QString>

struct _Bookmark;

// One bookmark or folder record as the device sends it.
struct _SyncBookmark {
    QString id;
    QString parent;  // the id of the folder holding it; empty at the top level
    bool folder = false;
    QString title;
    QString url;
    qint32 position = 0;
};

inline constexpr int kMaxBookmarkDepth = 256;

// The roots (the caller owns them) in the order they were built: records
// walked by id, a later record of an id replacing the earlier.
QList<_Bookmark*> buildBookmarkTree(const QList<_SyncBookmark>& records);
