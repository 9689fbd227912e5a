#pragma once
// Mirrors the device's bookmarks and bookmark folders ("com.apple.Bookmarks")
// into its cache "bookmarks.db". The tree is built after every record has
// arrived, so children may come before their folders. A record whose parent
// never arrived, and the record that closes a parent cycle, become top-level.
#include "IOSSyncLoadThread.h"

#include <QList>

class LocalBookmarkDb;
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

class IOSLoadBookmarksThread : public IOSSyncLoadThread {
    Q_OBJECT
public:
    IOSLoadBookmarksThread(IOSDevice* device, LocalBookmarkDb* database, ProgressForm* form,
                           QObject* parent = nullptr);

    // The roots of the tree of records (the caller owns them), in the order
    // the roots were built: records walked by id.
    static QList<_Bookmark*> buildTree(const QList<_SyncBookmark>& records);

protected:
    QString status() const override;
    QString errorText(const QString& what) const override;
    void store(const QList<CFType>& batches) override;

private:
    LocalBookmarkDb* bookmarks;
};
