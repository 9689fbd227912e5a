#pragma once
// Puts chosen bookmark trees on a device: they are merged into the device's
// cache (folders by title, bookmarks by URL under the same parent) in one
// transaction, and only the rows the merge added are sent, keyed by
// temporary ids (the negated cache row id), one message per tree level so
// that each new node names its parent by the id the device gave it. Nothing
// of the device is deleted, so a failure part-way loses none of its folders;
// the transaction commits only after the device accepted every message.
#include <QList>
#include <QThread>

class CFType;
class IOSDevice;
class LocalBookmarkDb;
class ProgressForm;
struct _Bookmark;

// The device's record of one bookmark or folder under the parent's device
// id (none at the top level).
CFType bookmarkToSyncRecord(const _Bookmark& node, const QString& parentId);

class IOSRestoreBookmarksThread : public QThread {
    Q_OBJECT
public:
    // nodes belong to the caller's tree and must outlive the run.
    IOSRestoreBookmarksThread(IOSDevice* device, LocalBookmarkDb* cache, const QList<_Bookmark*>& nodes,
                              ProgressForm* form, QObject* parent = nullptr);

protected:
    void run() override;

private:
    int merge();
    void restore();

    IOSDevice* device;
    LocalBookmarkDb* cache;
    QList<_Bookmark*> nodes;
    ProgressForm* form;
};
