#pragma once
// Writes bookmarks into a phone's browser through the companion app's
// "bookmarks" restore service: the bookmarks of the given trees, without
// their folders (title and url only). The cache ("bookmarks.db") stores each
// acknowledged bookmark under its folder path, each folder and bookmark once.
// The trees stay the caller's; it keeps them alive until the worker ended.
#include "AndroidRestoreThread.h"

#include "core/Bookmark.h"

#include <QList>

class LocalBookmarkDb;

class AndroidRestoreBookmarksThread : public AndroidRestoreThread {
    Q_OBJECT
public:
    AndroidRestoreBookmarksThread(const AndroidDevice* device, LocalBookmarkDb* db, const QList<_Bookmark*>& roots,
                                  ProgressForm* progress, QObject* parent);

    // Appends node when it is a bookmark, else the bookmarks below it,
    // depth first, in order.
    static void collectBookmarkLeaves(QList<_Bookmark*>& list, _Bookmark* node);

protected:
    int itemCount() const override { return int(bookmarks_.size()); }
    void sendItem(int i) override;
    void storeItem(int i) override;
    QString progressText(int sent, int total) const override;
    QString successText(int sent) const override;

private:
    LocalBookmarkDb* cache_;
    QList<_Bookmark*> bookmarks_;  // not owned
};
