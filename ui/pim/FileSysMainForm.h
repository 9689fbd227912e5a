#pragma once
// The file-system page of a device: its folders and files as a tree filled
// as the user opens folders, export of items into a folder of the computer,
// import of computer files into a device folder and deletion of device items.
// A stored device has no device to reach: its tree is read from its
// "file-sys" folder (links are not followed), export copies from there, and
// import and delete are not offered.
#include "ui/pim/ItemModelFileSys.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageSource.h"

#include <QDir>
#include <QItemSelection>

#include <functional>
#include <memory>

class AfcConnection;
class AndroidDevice;
class AndroidLoadFileSys;
class IOSDevice;
class MyTreeView;
struct _FileItem;

class FileSysMainForm : public AbsMainForm {
    Q_OBJECT
public:
    explicit FileSysMainForm(const PageSource& source, QWidget* parent = nullptr);
    ~FileSysMainForm() override;

    // The items of the selected rows that have no selected ancestor.
    QList<_FileItem*> selectedItems() const;
    const QList<_FileItem*>& topItems() const { return top_; }
    // The page's file service connection for a container ("" the media area):
    // kept while asked for the same container, and started by the first job
    // that uses it (onDevice); one that failed to start is tried again at the
    // next job. Null for a source without a device.
    AfcConnection* connectionFor(const QString& appId);

    ItemModelFileSys model;
    MyTreeView* treeFiles = nullptr;

public slots:
    void dbClicked(const QModelIndex& index);
    void onFileSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void contextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildStored(const QDir& folder, _FileItem* parent, ItemModelFileSys::_FileItemNode* parentNode);
    void buildPhone();
    void buildIOS();
    // Lists the folder of a connected device's row at index when it is not
    // listed yet.
    void listOnDemand(const QModelIndex& index);
    // Lists node's folder when it has no children yet and adds their rows;
    // false when the listing failed or was cancelled (left unlisted, so the
    // next selection tries again).
    bool listInto(ItemModelFileSys::_FileItemNode* node);
    // Run job with the phone's lister, or with the connection for appId
    // (started first), on a worker thread under a progress dialog titled
    // title, with Cancel; true when it succeeded.
    bool onPhone(const QString& title, const std::function<void(AndroidLoadFileSys&)>& job);
    bool onDevice(const QString& appId, const QString& title, const std::function<void(AfcConnection&)>& job);
    void addChildRows(ItemModelFileSys::_FileItemNode* node);
    void exportItems(const QList<_FileItem*>& items);
    // Imports computer files into the current folder.
    void importFiles();
    void deleteItems(const QList<_FileItem*>& items);
    void exportStored(const QList<_FileItem*>& items, const QDir& target);
    void refreshFolder(ItemModelFileSys::_FileItemNode* node);
    ItemModelFileSys::_FileItemNode* nodeAt(const QModelIndex& index) const;
    ItemModelFileSys::_FileItemNode* nodeOfItem(const _FileItem* item) const;

    PageSource source_;
    QList<_FileItem*> top_;
    std::unique_ptr<AndroidLoadFileSys> lister_;
    std::unique_ptr<AfcConnection> afc_;
    QString afcAppId_;
    bool deviceBusy_ = false;  // an action or a job that uses the device runs
};
