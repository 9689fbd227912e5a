#pragma once
// Mirrors the device's bookmarks and bookmark folders ("com.apple.Bookmarks")
// into its cache "bookmarks.db". The tree is built after every record has
// arrived (buildBookmarkTree), so children may come before their folders.
#include "IOSSyncLoadThread.h"

#include <QList>

class LocalBookmarkDb;

class IOSLoadBookmarksThread : public IOSSyncLoadThread {
    Q_OBJECT
public:
    IOSLoadBookmarksThread(IOSDevice* device, LocalBookmarkDb* database, ProgressForm* form,
                           QObject* parent = nullptr);

protected:
    QString status() const override;
    QString errorText(const QString& what) const override;
    void store(const QList<CFType>& batches) override;

private:
    LocalBookmarkDb* bookmarks;
};
