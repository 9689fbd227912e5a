#pragma once
// Fills a phone's bookmark cache ("bookmarks.db") from the companion app's
// "bookmarks" service: one "$bookmark:" line per bookmark (decimal id, Base64
// title, Base64 address). The phone's bookmarks become one flat top-level
// list ordered by their ids; bookmarks sharing an address are stored once.
#include "AndroidLoadThread.h"

class LocalBookmarkDb;

class AndroidLoadBookmarksThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db, ProgressForm* progress,
                               QObject* parent);

protected:
    void load() override;

private:
    LocalBookmarkDb* bookmarks_;
};
