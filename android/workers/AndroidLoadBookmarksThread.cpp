#include "AndroidLoadBookmarksThread.h"

#include "android/simpleprotocol.h"
#include "core/Bookmark.h"
#include "localdb/LocalBookmarkDb.h"

AndroidLoadBookmarksThread::AndroidLoadBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db,
                                                       ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), bookmarks_(db) {}

std::unique_ptr<_Bookmark> AndroidLoadBookmarksThread::parseBookmark(const QStringList& fields) {
    const qint64 id = fields.value(0).toLongLong();
    return std::make_unique<_Bookmark>(nullptr, 0, simpleprotocol::decodeField(fields.value(1)),
                                       simpleprotocol::decodeField(fields.value(2)), qint32(id),
                                       QString::number(id));
}

void AndroidLoadBookmarksThread::load() {
    loadItems(QStringLiteral("bookmarks"), QStringLiteral("$bookmark:"),
              QStringLiteral("invalid command($end:,$bookmark:), "),
              [](int n, int total) { return tr("Bookmarks:%1 / %2").arg(n).arg(total); },
              [this](const QStringList& fields) { bookmarks_->insertBookmarkTree(parseBookmark(fields).get(), nullptr); });
}
