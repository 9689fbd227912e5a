#pragma once
// Fills a phone's bookmark cache ("bookmarks.db") from the companion app's
// "bookmarks" service: one "$bookmark:" line per bookmark (decimal id, Base64
// title, Base64 address). The phone's bookmarks become one flat top-level
// list ordered by their ids; bookmarks sharing an address are stored once.
#include "AndroidLoadThread.h"

#include <QStringList>

#include <memory>

class LocalBookmarkDb;
struct _Bookmark;

class AndroidLoadBookmarksThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db, ProgressForm* progress,
                               QObject* parent);

    // The top-level bookmark of one line's fields: order index the id's low
    // 32 bits, source id the id in decimal.
    static std::unique_ptr<_Bookmark> parseBookmark(const QStringList& fields);

protected:
    void load() override;

private:
    LocalBookmarkDb* bookmarks_;
};
