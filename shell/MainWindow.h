#pragma once
// The one window: the device tree on the left, the page of the selected node
// on the right, menus, tool bar and status bar above and below. Owns the tree
// model with every node, the current page, the Android device monitor and the
// update check client. GUI thread only.
//
// Nodes and pages: a page is built on the PageSource of its node, with a copy
// of the node's device record and the device's session. Before any node leaves the tree (departure, replacement, "Disconnect
// Device", "Delete local Database") the window replaces a page that belongs
// to that node by the start page, so no page outlives its node on screen.
// Recounting a local database remakes its kind nodes: a page built for one of
// them stays and is tied to the new node of its kind.
// Device arrivals and departures (handled by DeviceArrivals) that come while
// a modal dialog is open (a page's progress dialog, a message box, a chooser)
// or while the window is in the middle of another device event or page build
// wait in a queue and run, in order, once nothing modal is open.
#include "android/AdbDevice.h"
#include "shell/MainWindowServices.h"
#include "gui/AbsTreeItemModel.h"

#include <QDir>
#include <QItemSelection>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class AbsMainForm;
class AndroidDevice;
class AndroidMonitor;
class DeviceArrivals;
class IOSDevice;
class ItemModelMain;
class MyTreeView;
class PageSources;
class QAction;
class QSplitter;
class QTimer;
class QToolBar;
class QVBoxLayout;
class UpdateCheckClient;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using Node = AbsTreeItemModel::_ItemNode;

    explicit MainWindow(QWidget* parent = nullptr, MainWindowServices services = {});
    ~MainWindow() override;

    // Replaces the page by the page of the tree's current node.
    void showFormForNode();
    // Counts the local database in folder name of "local_databases" and adds
    // or updates its node with its kind nodes.
    void refreshLocalDb(const QString& name);

    // The seven counts of a local database folder (messages, contacts,
    // calendar events, notes, bookmarks, calls, playlists); counting creates
    // the kind files that are missing. A count that fails is 0.
    static std::array<qint64, 7> countLocalDb(const QDir& dir);

    ItemModelMain* treeModel() const { return model; }
    // What the data pages are built on.
    PageSources& pageSources() const { return *sources_; }
    MyTreeView* tree() const { return treeMain; }
    AbsMainForm* currentPage() const { return page; }
    QToolBar* mainToolBar() const { return toolBar; }
    // The actions the tree's context menu offers for the current node.
    const QList<QAction*>& contextMenuActions() const { return contextActions; }
    UpdateCheckClient* updateChecker() const { return updateClient; }
    QSplitter* mainSplitter() const { return splitter; }
    // Device events waiting for a modal dialog to close.
    int pendingDeviceEvents() const { return int(pendingEvents_.size()); }

public slots:
    void onCheckVersionReadyRead(int status, const QByteArray& body);
    void onMainTreeClicked(const QModelIndex& index);
    void onMainTreeSelectionChanged(const QItemSelection& sels, const QItemSelection& deselected);
    void onMainTreeContextMenuEvent();
    void onBackupFinished(const QString& dbName);
    // Imports an iTunes backup chosen by the user into a new local database,
    // or into the local database selected in the tree.
    void loadItunesBackup();
    void loadItunesBackupToLocalDb();
    void miRemoveLocalDb();
    void miUnmountDevice();
    void miOpenLocalDBFolder();
    void miExit();
    void miCheckForUpdate();
    void miClearCache();
    void miHelp();
    void miFeedback();
    void miAbout();
    void miHome();
    void onAndroidUSBConnected(AdbDevice dev);
    void onAndroidUSBDisconnected(QString devId);
    void miConnectWifi();
    void androidUsbTips();
    // udid: the device as the iOS device library names it.
    void iosDeviceConnected(QString udid);
    void iosDeviceDisconnected(QString udid);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWidgets();
    void buildMenus();
    void startDevices();
    void addOfflineDevices();
    void addLocalDbNodes();

    // Clears the page's actions and schedules the page for deletion.
    void dropPage();
    void setPage(AbsMainForm* newPage, Node* node);
    void showStartPage();
    // Removes node (and its subtree) from the tree, first replacing a page
    // built for it or for one of its children by the start page.
    void removeTreeNode(Node* node);
    Node* currentNode() const;

    // Device events: run now, or queue while something modal is open.
    void deviceEvent(std::function<void()> event);
    bool deviceEventsBlocked() const;
    void drainDeviceEvents();

    struct Ui;
    Ui* ui = nullptr;
    AbsMainForm* page = nullptr;
    QVBoxLayout* pageLayout = nullptr;
    ItemModelMain* model = nullptr;
    QAction* toolbarSeparator = nullptr;
    QList<QAction*> pageActions;
    QList<QAction*> contextActions;
    AndroidMonitor* monitor = nullptr;
    UpdateCheckClient* updateClient = nullptr;

    MyTreeView* treeMain = nullptr;
    QSplitter* splitter = nullptr;
    QToolBar* toolBar = nullptr;

    MainWindowServices services_;
    std::unique_ptr<DeviceArrivals> arrivals_;  // arrivals and departures of phones
    std::unique_ptr<PageSources> sources_;
    // The node the current page was built for (compared, never followed).
    Node* pageNode_ = nullptr;
    QPointer<AbsMainForm> lastClickedPage_;
    std::deque<std::function<void()>> pendingEvents_;
    QTimer* pendingTimer_ = nullptr;
    int busy_ = 0;
    bool iosSubscribed_ = false;
    // Set while the tree re-selects the current page's node without a rebuild.
    bool keepPage_ = false;
};
