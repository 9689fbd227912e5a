#include "MainWindow.h"

#include "BuildConfig.h"
#include "android/AndroidDevice.h"
#include "android/AndroidMonitor.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "ios/backup/BackupManifest.h"
#include "ui/pagebase/PasscodeDlg.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"
#include "ios/backup/workers/ImportItunesBackupThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/messages/IOS6MessageDb.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/LocalNotesDb.h"
#include "localdb/LocalPlaylistDb.h"
#include "shell/AboutUsForm.h"
#include "ui/pagebase/AbsMainForm.h"
#include "shell/AndroidDeviceInfoForm.h"
#include "shell/CountrySelForm.h"
#include "shell/DeviceArrivals.h"
#include "shell/DevTxt.h"
#include "shell/GetStartForm.h"
#include "shell/IOSDeviceInfoForm.h"
#include "shell/LocalDbDescForm.h"
#include "shell/ShellResources.h"
#include "shell/UpdateCheckClient.h"
#include "shell/WebLinks.h"
#include "gui/AppStyle.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/Prompts.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/iosdevicehelpers.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kLocalDatabases = NodeLocalDatabases;
constexpr int kIOSDevice = NodeIOSDevice;
constexpr int kAndroidDevice = NodeAndroidDevice;
constexpr int kLocalDb = NodeLocalDatabase;

AndroidDevice& androidRecord(MainWindow::Node* node) {
    return static_cast<_AndroidDeviceItemNode*>(node)->device;
}
IOSDevice& iosRecord(MainWindow::Node* node) { return static_cast<_IOSDeviceItemNode*>(node)->device; }
_LocalDbItemNode* localDbNode(MainWindow::Node* node) {
    return static_cast<_LocalDbItemNode*>(node);
}

QIcon iconOf(const char* name) {
    const QString path = shellres::icon(QString::fromLatin1(name));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QString productName() { return QCoreApplication::translate("QObject", buildconfig::productName); }

// Sub-folders of folder, "." and ".." left out; hidden ones too are
// databases and devices (a leading dot hides a name only on this platform).
QFileInfoList subFolders(const QDir& folder) {
    return folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
}

bool isInSubtree(const MainWindow::Node* root, const MainWindow::Node* node) {
    for (const MainWindow::Node* n = node; n; n = n->parent)
        if (n == root)
            return true;
    return false;
}

// The conversation view draws through OpenGL. When the first such widget
// joins a window drawn without it, Qt re-creates the native window, which
// shows black for a moment; with a hidden OpenGL child from the start the
// window is made for OpenGL at once. Not where OpenGL is missing or no
// window is ever seen (the offscreen platforms).
void prepareForOpenGlChildren(QWidget* window) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QOpenGLContext probe;
    if (!probe.create())
        return;
    auto* child = new QOpenGLWidget(window);
    child->hide();
}

// Marks a stretch of work during which device events wait.
class BusyScope {
public:
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }

private:
    int& counter_;
};

}  // namespace

struct MainWindow::Ui {
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout;
    QWidget* wdMain;
    QMenuBar* menuBar;
    QStatusBar* statusBar;
    QAction* miHelp = nullptr;
    QAction* miFeedback = nullptr;
    QAction* miCheckForUpdate = nullptr;
    QAction* miHome = nullptr;
};

MainWindow::MainWindow(QWidget* parent, MainWindowServices services)
    : QMainWindow(parent), ui(new Ui), services_(std::move(services)) {
    setObjectName(QStringLiteral("MainWindow"));
    updateClient = new UpdateCheckClient(this);
    pendingTimer_ = new QTimer(this);
    pendingTimer_->setInterval(100);
    connect(pendingTimer_, &QTimer::timeout, this, &MainWindow::drainDeviceEvents);

    fillDeviceServiceDefaults(services_);

    buildWidgets();
    connect(treeMain, &QAbstractItemView::clicked, this, &MainWindow::onMainTreeClicked);
    connect(treeMain, &MyTreeView::onSelectionChanged, this, &MainWindow::onMainTreeSelectionChanged);
    connect(treeMain, &MyTreeView::createContextMenu, this, &MainWindow::onMainTreeContextMenuEvent);
    setStyleSheet(appStyleSheet());

    pageLayout = new QVBoxLayout(ui->wdMain);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    setPage(new GetStartForm(this), nullptr);

    setWindowTitle(productName());
    model = new ItemModelMain(this);
    treeMain->setModel(model);
    sources_ = std::make_unique<PageSources>(model);
    arrivals_ = std::make_unique<DeviceArrivals>(
        this, model, treeMain, services_, [this](Node* node) { removeTreeNode(node); },
        [this](std::function<void()> event) { deviceEvent(std::move(event)); });
    buildMenus();
    startDevices();
    if (services_.checkForUpdate) {
        connect(updateClient, &UpdateCheckClient::answered, this, &MainWindow::onCheckVersionReadyRead);
        updateClient->startDailyCheck();
    }
}

MainWindow::~MainWindow() {
    // No device event may reach a window that is going.
    if (iosSubscribed_ && services_.unsubscribeIos)
        services_.unsubscribeIos();
    pendingEvents_.clear();
    for (QAction* a : contextActions)
        a->deleteLater();
    for (QAction* a : pageActions)
        a->deleteLater();
    // The page may point into the tree: it goes before the nodes do.
    delete page;
    page = nullptr;
    pageNode_ = nullptr;
    treeMain->setModel(nullptr);
    delete model;
    model = nullptr;
    delete monitor;  // stops the watch loop and the adb server
    monitor = nullptr;
    delete ui;
}

void MainWindow::buildWidgets() {
    resize(1000, 680);
    ui->centralWidget = new QWidget(this);
    ui->verticalLayout = new QVBoxLayout(ui->centralWidget);
    ui->verticalLayout->setSpacing(6);
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, ui->centralWidget);
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    treeMain = new MyTreeView(splitter);
    treeMain->setObjectName(QStringLiteral("treeMain"));
    treeMain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    treeMain->setIconSize(QSize(18, 18));
    treeMain->setIndentation(15);
    treeMain->setHeaderHidden(true);
    ui->wdMain = new QWidget(splitter);
    ui->wdMain->setObjectName(QStringLiteral("wdMain"));
    ui->wdMain->setStyleSheet(QString());
    splitter->addWidget(treeMain);
    splitter->addWidget(ui->wdMain);
    ui->verticalLayout->addWidget(splitter);
    setCentralWidget(ui->centralWidget);

    ui->menuBar = new QMenuBar(this);
    ui->menuBar->setGeometry(0, 0, 1000, 21);
    setMenuBar(ui->menuBar);
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::TopToolBarArea);
    toolBar->setIconSize(QSize(52, 52));
    addToolBar(Qt::TopToolBarArea, toolBar);
    ui->statusBar = new QStatusBar(this);
    setStatusBar(ui->statusBar);
    prepareForOpenGlChildren(this);
}

void MainWindow::buildMenus() {
    const auto add = [this](QMenu* menu, const QString& text, const char* icon, void (MainWindow::*slot)()) {
        QAction* a = menu->addAction(icon ? iconOf(icon) : QIcon(), text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* main = ui->menuBar->addMenu(QStringLiteral("Menu"));
    add(main, tr("IDS_MI_OPEN_LOCAL_DB_FOLDER"), "mi_open_local_db_folder.png", &MainWindow::miOpenLocalDBFolder);
    add(main, tr("IDS_MI_EXIT"), "exit.png", &MainWindow::miExit);
    QMenu* tools = ui->menuBar->addMenu(QStringLiteral("Tools"));
    ui->miCheckForUpdate = add(tools, tr("IDS_MI_CHECK_FOR_UPDATE"), nullptr, &MainWindow::miCheckForUpdate);
    add(tools, tr("IDS_MI_CLEAR_CACHE_FILES"), nullptr, &MainWindow::miClearCache);
    add(tools, tr("IDS_MI_CONNECT_ANDROID_WITH_WIFI"), nullptr, &MainWindow::miConnectWifi);
    QMenu* help = ui->menuBar->addMenu(QStringLiteral("Help"));
    ui->miHelp = add(help, tr("IDS_MI_HELP"), "help.png", &MainWindow::miHelp);
    ui->miFeedback = add(help, tr("IDS_MI_FEEDBACK"), nullptr, &MainWindow::miFeedback);
    add(help, tr("IDS_MI_ABOUT_US"), nullptr, &MainWindow::miAbout);

    auto* spacer = new QLabel(QString(), toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolBar->addWidget(spacer);
    toolbarSeparator = toolBar->addSeparator();
    ui->miHome = toolBar->addAction(iconOf("home.png"), tr("IDS_MI_HOME"));
    connect(ui->miHome, &QAction::triggered, this, &MainWindow::miHome);
    // The bar keeps the height of its buttons (Home's, shown or not) when a
    // page brings none, so that the tree does not move when the page changes.
    spacer->setMinimumHeight(toolBar->widgetForAction(ui->miHome)->sizeHint().height());

    // Without a configured web server there is nothing to check or open.
    const bool web = !webBase().isEmpty();
    for (QAction* a : {ui->miCheckForUpdate, ui->miHelp, ui->miFeedback, ui->miHome})
        a->setVisible(web);
    ui->statusBar->setStyleSheet(QStringLiteral("QStatusBar::item{border: 0px}"));
}

// ---- pages -----------------------------------------------------------------

MainWindow::Node* MainWindow::currentNode() const {
    const QModelIndex index = treeMain->currentIndex();
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

void MainWindow::dropPage() {
    for (QAction* a : pageActions) {
        toolBar->removeAction(a);
        a->deleteLater();
    }
    pageActions.clear();
    for (QAction* a : contextActions)
        a->deleteLater();
    contextActions.clear();
    if (page) {
        page->hide();
        pageLayout->removeWidget(page);
        page->deleteLater();
        page = nullptr;
    }
    pageNode_ = nullptr;
}

void MainWindow::setPage(AbsMainForm* newPage, Node* node) {
    page = newPage;
    pageNode_ = node;
    pageLayout->addWidget(page);
    page->show();
}

void MainWindow::showStartPage() {
    dropPage();
    setPage(new GetStartForm(this), nullptr);
}

void MainWindow::showFormForNode() {
    BusyScope busy(busy_);
    dropPage();
    Node* node = currentNode();
    if (!node) {
        setPage(new GetStartForm(this), nullptr);
        return;
    }
    const auto ownAction = [this](const char* icon, const QString& text, void (MainWindow::*slot)()) {
        auto* a = new QAction(iconOf(icon), text, this);
        connect(a, &QAction::triggered, this, slot);
        contextActions.append(a);
    };
    AbsMainForm* built = nullptr;
    switch (node->type) {
    case kLocalDatabases:
        ownAction("mi_open_local_db_folder.png", tr("IDS_OPEN_LOCAL_DB_FOLDER"), &MainWindow::miOpenLocalDBFolder);
        break;
    case kIOSDevice:
        ownAction("unmount.png", tr("IDS_UNMOUNT_DEVICE"), &MainWindow::miUnmountDevice);
        built = new IOSDeviceInfoForm(&iosRecord(node), this);
        break;
    case kAndroidDevice:
        ownAction("unmount.png", tr("IDS_UNMOUNT_DEVICE"), &MainWindow::miUnmountDevice);
        built = new AndroidDeviceInfoForm(&androidRecord(node), this);
        break;
    case kLocalDb: {
        ownAction("mi_delete.png", tr("IDS_MI_REMVOE_LOCALDB"), &MainWindow::miRemoveLocalDb);
        auto* db = localDbNode(node);
        if (db->children.isEmpty())
            refreshLocalDb(db->dir.dirName());
        built = new LocalDbDescForm(db->dir, db->counts, this);
        break;
    }
    default:
        // The data pages of each kind; a kind without its page yet shows the
        // start page.
        if (node->type >= NodeMessages && node->type <= NodeRingtones && services_.buildDataPage)
            built = services_.buildDataPage(node->type, node->parent, this);
        break;
    }
    if (!built) {
        setPage(new GetStartForm(this), node);
        return;
    }
    connect(built, &AbsMainForm::backupFinished, this, &MainWindow::onBackupFinished);
    setPage(built, node);
    pageActions = built->toolbarActions();
    contextActions.append(pageActions);
    for (QAction* a : pageActions)
        if (!a->icon().isNull())
            toolBar->insertAction(toolbarSeparator, a);
}

void MainWindow::onMainTreeSelectionChanged(const QItemSelection& sels, const QItemSelection&) {
    if (!sels.isEmpty() && !keepPage_)
        showFormForNode();
}

void MainWindow::onMainTreeClicked(const QModelIndex&) {
    if (page && page == lastClickedPage_)
        showFormForNode();
    lastClickedPage_ = page;
}

void MainWindow::onMainTreeContextMenuEvent() {
    if (contextActions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(contextActions);
    menu.exec(QCursor::pos());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    const int w = event->size().width();
    splitter->setSizes({int(w * 0.2), int(w * 0.8)});
}

// ---- menu and node actions ---------------------------------------------------

void MainWindow::miOpenLocalDBFolder() { openInExplorer(localDatabasesDir().absolutePath()); }

void MainWindow::miExit() { close(); }

void MainWindow::miAbout() {
    AboutUsForm about;
    about.exec();
}

void MainWindow::miClearCache() {
    BusyScope busy(busy_);
    bool cleared = true;
    // A folder's deletion cannot stop halfway: the dialog offers no Cancel.
    ProgressForm form(tr("Clearing the cache files..."), this);
    form.setCancelEnabled(false);
    runJob(form, [&cleared] {
        // The message cache holds what was made from every data folder's messages.
        for (const QString& folder : {appDataDir().filePath(QStringLiteral("ios_cache")),
                                      appDataDir().filePath(QStringLiteral("android_cache")), messageCacheRoot()}) {
            if (QFileInfo::exists(folder))
                cleared = removeDirRecursively(folder) && cleared;
        }
    });
    // The pages must load the devices' data afresh into new cache files.
    sources_->forgetLoads();
    if (cleared)
        showInfoBox(tr("IDS_CLEAR_CACHES_SUC"));
    else
        showErrorBox(tr("IDS_CLEAR_CACHES_FAILED"));
}

void MainWindow::miRemoveLocalDb() {
    BusyScope busy(busy_);
    if (!askQuestion(tr("IDS_CONFIRM_REMOVE_LOCAL_DB")))
        return;
    Node* node = currentNode();
    if (!node || node->type != kLocalDb)
        return;
    const QString folder = localDbNode(node)->dir.absolutePath();
    // The page of this database lets go of its files first.
    if (pageNode_ && isInSubtree(node, pageNode_))
        showStartPage();
    // A folder's deletion cannot stop halfway: the dialog offers no Cancel.
    ProgressForm form(tr("Deleting the local database %1...").arg(QDir(folder).dirName()), this);
    form.setCancelEnabled(false);
    runJob(form, [&folder] {
        removeDirRecursively(folder);
        removeDirRecursively(messageCacheOf(folder));
    });
    if (QFileInfo::exists(folder)) {
        showErrorBox(tr("IDS_CANT_DEL_LOCAL_DB"));
        return;
    }
    showInfoBox(tr("IDS_REMOVE_LOCALDB_SUC"));
    removeTreeNode(node);
}

void MainWindow::miUnmountDevice() {
    Node* node = currentNode();
    if (node && (node->type == kIOSDevice || node->type == kAndroidDevice))
        removeTreeNode(node);
}

void MainWindow::removeTreeNode(Node* node) {
    if (pageNode_ && isInSubtree(node, pageNode_)) {
        // Leave the selection first so that the removal selects nothing new.
        treeMain->selectionModel()->clear();
        showStartPage();
    }
    model->removeNode(node);
}

// ---- local databases ---------------------------------------------------------

void MainWindow::addLocalDbNodes() {
    for (const QFileInfo& info : subFolders(localDatabasesDir()))
        model->addLocalDbNode(QDir(info.absoluteFilePath()), LocalDbCounts{});
}

void MainWindow::refreshLocalDb(const QString& name) {
    BusyScope busy(busy_);
    // The node of that folder: the same name, else the same name in another
    // letter case (one folder on file systems that ignore case).
    _LocalDbItemNode* found = nullptr;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (Node* child : model->localDbRoot->children) {
            auto* db = localDbNode(child);
            if (!found && db->dir.dirName().compare(name, cs) == 0)
                found = db;
        }
    }
    // A node found ignoring case keeps its own folder (names differ in case
    // only on file systems that tell them apart).
    const QDir dir = found ? found->dir : QDir(localDatabasesDir().absoluteFilePath(name));
    const std::array<qint64, 7> counts = countLocalDb(dir);
    if (found)
        found->counts = counts;
    else
        found = model->addLocalDbNode(dir, counts);
    // The kind nodes are made anew. A page built for one of them (a backup or
    // import into the database it shows) stays and follows its kind to the new
    // node, which becomes current again without the page being rebuilt.
    // (The view moves its current index off the removed rows meanwhile.)
    const int pageKind = pageNode_ && pageNode_->parent == found ? pageNode_->type : -1;
    keepPage_ = pageKind >= 0;
    model->refreshLocalDbKindNodes(found);
    if (pageKind >= 0) {
        pageNode_ = found;
        for (Node* kind : found->children)
            if (kind->type == pageKind)
                pageNode_ = kind;
        treeMain->setCurrentIndex(model->indexOfNode(pageNode_));
    }
    keepPage_ = false;
}

std::array<qint64, 7> MainWindow::countLocalDb(const QDir& dir) {
    LocalDbCounts counts{};
    try {
        // Opening creates the message database, or brings an older one up to date.
        IOS6MessageDb messages(dir, QString(), true);
        counts[CountMessages] = messages.messageCount();
    } catch (const std::exception& e) {
        qWarning() << "message count of" << dir.absolutePath() << e.what();
    }
    // Each store is closed right after its count; a missing file is created empty.
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    counts[CountContacts] =
        LocalContactsDb(path("contacts.db"), QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule)).count();
    counts[CountEvents] = LocalCalendarsDb(path("calendars.db")).count();
    counts[CountCalls] = LocalCallHistoryDb(path("calls.db")).count();
    counts[CountNotes] = LocalNotesDb(path("notes.db")).count();
    counts[CountBookmarks] = LocalBookmarkDb(path("bookmarks.db")).count();
    counts[CountPlaylists] = LocalPlaylistDb(path("playlists.db")).count();
    return counts;
}

void MainWindow::onBackupFinished(const QString& dbName) { refreshLocalDb(dbName); }

// ---- imports of iTunes backups -------------------------------------------------

namespace {

// The user's backup, unlocked with the password dialog when it is encrypted,
// with its file list loaded; null when the user cancelled or it cannot be read.
QSharedPointer<BackupManifest> chooseItunesBackup(QWidget* parent) {
    return iosdevicehelpers::chooseItunesBackup(parent, [parent](BackupManifest& backup) {
        PasscodeDlg passcode(&backup, parent);
        return execDialog(passcode) == 1;
    });
}

// The message files go into the import's cache first, when the backup has any.
bool cacheMessages(BackupManifest* backup, QWidget* parent) {
    const BackupTreeNode* library = nullptr;
    for (const BackupTreeNode* child : backup->root()->children)
        if (child->name.compare(QLatin1String("Library"), Qt::CaseInsensitive) == 0) {
            library = child;
            break;
        }
    const bool hasMessages = library && std::any_of(library->children.cbegin(), library->children.cend(),
                                                    [](const BackupTreeNode* c) {
                                                        return c->name.compare(QLatin1String("SMS"),
                                                                               Qt::CaseInsensitive) == 0;
                                                    });
    if (!hasMessages)
        return true;
    ProgressForm form(QCoreApplication::translate("MainWindow", "Copying the backup's messages..."), parent);
    ITunesCacheSMSThread thread(backup, &form);
    return runWorker(form, thread);
}

// The workers tell the user how it went.
void importBackup(BackupManifest* backup, const QDir& target, QWidget* parent) {
    if (!cacheMessages(backup, parent))
        return;
    ProgressForm form(QCoreApplication::translate("MainWindow", "IMPORTING_ITUNES_BACKUP"), parent);
    ImportItunesBackupThread thread(backup, target, &form);
    runWorker(form, thread);
}

}  // namespace

void MainWindow::loadItunesBackup() {
    BusyScope busy(busy_);
    const QSharedPointer<BackupManifest> backup = chooseItunesBackup(this);
    if (!backup)
        return;
    LocalDbSelForm chooser(this, LocalDbSelForm::proposedNameFor(backup->displayName()));
    if (execDialog(chooser) != 1)
        return;
    const QDir target = chooser.dbDir;
    // Whatever the outcome: a failed or cancelled import keeps the new
    // folder with what it had written, and the tree shows it.
    importBackup(backup.get(), target, this);
    if (target.exists())
        refreshLocalDb(target.dirName());
}

void MainWindow::loadItunesBackupToLocalDb() {
    BusyScope busy(busy_);
    Node* node = currentNode();
    if (!node || node->type != kLocalDb)
        return;
    const QDir target = localDbNode(node)->dir;
    const QSharedPointer<BackupManifest> backup = chooseItunesBackup(this);
    if (!backup)
        return;
    importBackup(backup.get(), target, this);
    refreshLocalDb(target.dirName());
}

// ---- devices -----------------------------------------------------------------

void MainWindow::startDevices() {
    if (services_.watchAndroid) {
        monitor = new AndroidMonitor(this);
        AdbDevice::registerMetaType();
        connect(monitor, &AndroidMonitor::deviceConnected, this, &MainWindow::onAndroidUSBConnected);
        connect(monitor, &AndroidMonitor::deviceDisconnected, this, &MainWindow::onAndroidUSBDisconnected);
        monitor->startMonitor();
        QTimer::singleShot(10000, this, &MainWindow::androidUsbTips);
    }
    const QDir root = appDataDir();
    const QString virtualAndroid = root.filePath(QStringLiteral("virtual_android"));
    if (QFileInfo(virtualAndroid).isDir()) {
        for (const QFileInfo& info : subFolders(QDir(virtualAndroid))) {
            const QHash<QString, QString> pairs = devtxt::read(info.absoluteFilePath());
            AndroidDevice dev;
            dev.virtualFolder = info.absoluteFilePath();
            dev.serial = dev.uid = pairs.value(QStringLiteral("uid"));
            dev.model = pairs.value(QStringLiteral("model"));
            dev.manufacturer = pairs.value(QStringLiteral("manufacturer"));
            dev.imei = pairs.value(QStringLiteral("imei"));
            dev.sdk = pairs.value(QStringLiteral("sdk"));
            model->addAndroidKindNodes(model->addAndroidDeviceNode(dev));
        }
    }
    if (services_.iosSupportLoaded && services_.iosSupportLoaded() && services_.subscribeIos) {
        try {
            services_.subscribeIos(
                this, [this](const QString& udid) { iosDeviceConnected(udid); },
                [this](const QString& udid) { iosDeviceDisconnected(udid); });
            iosSubscribed_ = true;
        } catch (const std::exception& e) {
            qWarning() << "no iOS device notifications:" << e.what();
        }
    }
    const QString virtualIos = root.filePath(QStringLiteral("virtual_ios"));
    if (QFileInfo(virtualIos).isDir()) {
        for (const QFileInfo& info : subFolders(QDir(virtualIos))) {
            const QHash<QString, QString> pairs = devtxt::read(info.absoluteFilePath());
            IOSDevice dev;
            dev.offlineFolder = info.absoluteFilePath();
            dev.uniqueDeviceId = pairs.value(QStringLiteral("uid"));
            if (!dev.uniqueDeviceId.isEmpty())
                dev.uniqueDeviceId = cacheFolderName(dev.uniqueDeviceId);
            dev.productType = pairs.value(QStringLiteral("model"));
            dev.imei = pairs.value(QStringLiteral("imei"));
            dev.deviceName = pairs.value(QStringLiteral("displayName"));
            dev.productVersion = pairs.value(QStringLiteral("ios"));
            dev.serialNumber = pairs.value(QStringLiteral("serial"));
            model->addIOSKindNodes(model->addIOSDeviceNode(dev));
        }
    }
    addLocalDbNodes();
    treeMain->expandAll();
}

// A page waiting in a dialog must not lose its node or be deleted under it; a
// closed dialog's loop still delivers events until its exec returns.
bool MainWindow::deviceEventsBlocked() const {
    return busy_ > 0 || dialogsRunning() > 0 || QApplication::activeModalWidget() != nullptr;
}

void MainWindow::deviceEvent(std::function<void()> event) {
    pendingEvents_.push_back(std::move(event));
    drainDeviceEvents();
}

void MainWindow::drainDeviceEvents() {
    while (!pendingEvents_.empty() && !deviceEventsBlocked()) {
        std::function<void()> event = std::move(pendingEvents_.front());
        pendingEvents_.pop_front();
        BusyScope busy(busy_);
        event();
    }
    if (pendingEvents_.empty())
        pendingTimer_->stop();
    else if (!pendingTimer_->isActive())
        pendingTimer_->start();
}

void MainWindow::onAndroidUSBConnected(AdbDevice dev) {
    deviceEvent([this, dev] { arrivals_->androidArrived(dev); });
}

void MainWindow::onAndroidUSBDisconnected(QString devId) {
    deviceEvent([this, devId] { arrivals_->androidLeft(devId); });
}

void MainWindow::iosDeviceConnected(QString udid) {
    deviceEvent([this, udid] { arrivals_->iosArrived(udid); });
}

void MainWindow::iosDeviceDisconnected(QString udid) {
    deviceEvent([this, udid] { arrivals_->iosLeft(udid); });
}

void MainWindow::miConnectWifi() {
    deviceEvent([this] { arrivals_->connectWifi(); });
}

void MainWindow::androidUsbTips() {
    if (!monitor || !monitor->knownDevicesEmpty())
        return;
    // A phone connected over Wi-Fi is found too, though adb does not list it.
    for (Node* child : model->devicesRoot->children)
        if (child->type == kAndroidDevice && androidRecord(child).virtualFolder.isEmpty())
            return;
    const auto howTo = [](const char* path) {
        const QString page = webPage(QString::fromLatin1(path));
        return page.isEmpty() ? BoxText() : BoxText::rich(QStringLiteral(" <a href=\"%1\">How to</a>?")).arg(page);
    };
    // The maker's device manager tool is not offered: it exists only for Windows.
    showInfoBox(
        BoxText::rich(QStringLiteral("<b>Android device not found.</b><br/><br/>"
                                     "Want to connect Android device? If yes, please follow these steps:<br/><br/>"
                                     "* Enable USB debugging on your Android device.%1<br/><br/>"
                                     "* Install USB driver software on your computer.%2<br/><br/>"))
            .arg(howTo("/tutorial/enable-usb-debugging-on-android.html"),
                 howTo("/install-usb-driver-software-for-android.html")));
}

// ---- web -----------------------------------------------------------------------

void MainWindow::onCheckVersionReadyRead(int status, const QByteArray& body) {
    const QString address = UpdateCheckClient::downloadAddress(status, body, webBase());
    if (address.isEmpty())
        return;
    if (!askQuestion(QStringLiteral("A new version of %1 is available. Would you like to download it now?")
                         .arg(productName())))
        return;
    shellOpen(address);
    close();
    services_.quitApplication();
}

void MainWindow::miCheckForUpdate() {
    const QString base = webBase();
    if (!base.isEmpty())
        shellOpen(QStringLiteral("%1/sms_check_update.php?pid=%2&ver=%3")
                      .arg(base, QString::fromLatin1(buildconfig::productId))
                      .arg(buildconfig::buildNumber));
}

void MainWindow::miHelp() {
    const QString page = webPage(QStringLiteral("/vantorisk/help.html"));
    if (!page.isEmpty())
        shellOpen(page);
}

void MainWindow::miFeedback() {
    const QString page = webPage(QStringLiteral("/support.html"));
    if (!page.isEmpty())
        shellOpen(page);
}

void MainWindow::miHome() {
    const QString page = webPage(QStringLiteral("/vantorisk.html"));
    if (!page.isEmpty())
        shellOpen(page);
}
