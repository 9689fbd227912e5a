/*
 * Loads the phone's bookmarks through AndroidLoadThread's shared loadItems loop: the fields of
 * each "$bookmark:" line are parsed by backuplines and inserted into the bookmark cache with no
 * parent.
 */
#include "AndroidLoadBookmarksThread.h"

#include "android/backuplines.h"
#include "core/Bookmark.h"
#include "localdb/LocalBookmarkDb.h"

AndroidLoadBookmarksThread::AndroidLoadBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db,
                                                       ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), bookmarks_(db) {}

void AndroidLoadBookmarksThread::load() {
    loadItems(QStringLiteral("bookmarks"), QStringLiteral("$bookmark:"),
              QStringLiteral("invalid command($end:,$bookmark:), "),
              [](int n, int total) { return tr("Bookmarks:%1 / %2").arg(n).arg(total); },
              [this](const QStringList& fields) {
                  // The parsed record returned here ends with this statement, so the insert only
                  // borrows the pointer.
                  bookmarks_->insertBookmarkTree(backuplines::parseBookmark(fields).get(), nullptr);
              });
}
