/*
 * Restores bookmarks by flattening the given trees into their leaf bookmarks at construction.
 * sendItem and storeItem then address them by index for the restore frame. Each leaf is sent as
 * one "$bookmark:" line, and after acknowledgement the same node is inserted into the cache with
 * its tree.
 */
#include "AndroidRestoreBookmarksThread.h"

#include "android/restorelines.h"
#include "localdb/LocalBookmarkDb.h"

AndroidRestoreBookmarksThread::AndroidRestoreBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db,
                                                             const QList<_Bookmark*>& roots, ProgressForm* progress,
                                                             QObject* parent)
    : AndroidRestoreThread(device, db, progress, parent, QStringLiteral("bookmarks")), cache_(db) {
    // The leaves are collected once at construction, so itemCount and the indices stay fixed for
    // the whole run.
    for (_Bookmark* root : roots)
        collectBookmarkLeaves(bookmarks_, root);
}

void AndroidRestoreBookmarksThread::collectBookmarkLeaves(QList<_Bookmark*>& list, _Bookmark* node) {
    // Type 0 nodes are appended as leaves; any other node is only walked for its children, so an
    // empty folder contributes nothing.
    if (node->type == 0) {
        list.append(node);
        return;
    }
    for (_Bookmark* child : node->children)
        collectBookmarkLeaves(list, child);
}

void AndroidRestoreBookmarksThread::sendItem(int i) {
    send(QStringLiteral("$bookmark:"), restorelines::bookmark(*bookmarks_.at(i)), false);
}

// The cache receives the node itself, whose tree gives the folder path the bookmark is stored
// under.
void AndroidRestoreBookmarksThread::storeItem(int i) { cache_->insertBookmarkTree(bookmarks_.at(i), nullptr); }

QString AndroidRestoreBookmarksThread::progressText(int sent, int total) const {
    return tr("Bookmarks:%1 / %2").arg(sent).arg(total);
}

QString AndroidRestoreBookmarksThread::successText(int sent) const {
    return tr("IDS_EXPORT_BOOKMARKS_TO_ANDROID_SUC_%1").arg(sent);
}
