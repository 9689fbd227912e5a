/*
 * Tests of the main window, built by the MainWindowTest fixture over a temporary root() folder.
 * Each test first lays down device and database folders, fake phones, scripted message box answers
 * or service hooks, then calls open(). It then drives the window's slots directly and checks the
 * model's nodes, the current page, the tool bar and the boxes the fixture recorded. Device events
 * are also tested while a modal dialog runs, when they must wait in a queue. A second fixture
 * checks the update answer and the web entries against a loopback HTTP server.
 */
#include "MainWindowFixture.h"

#include "BuildConfig.h"
#include "TestHelpers.h"

#include "core/MsgAttachment.h"
#include "shell/GetStartForm.h"
#include "shell/LocalDbDescForm.h"
#include "shell/AndroidDeviceInfoForm.h"
#include "shell/IOSDeviceInfoForm.h"
#include "shell/PageSources.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "PromptScript.h"
#include "ui/contacts/ContactEditor.h"
#include "ui/contacts/EditContactForm.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/LocalNotesDb.h"
#include "ui/pagebase/DeviceRunSession.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <memory>

namespace {

// Keeps the actions' order, so a comparison with a list checks the order as well as the texts.
QStringList actionTexts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << a->text();
    return out;
}

// A data page with one action that has an icon and one that has none.
class FakeDataPage : public AbsMainForm {
public:
    // The 8x8 red pixmap gives the first action a non-null icon. The window puts only actions with
    // an icon on the tool bar, so this page covers both placements.
    FakeDataPage(AbsTreeItemModel::_ItemNode* source, QWidget* parent) : AbsMainForm(parent), source(source) {
        QPixmap pixel(8, 8);
        pixel.fill(Qt::red);
        withIcon = new QAction(QIcon(pixel), QStringLiteral("Export"), this);
        withoutIcon = new QAction(QStringLiteral("Print"), this);
    }
    // Both actions go back to the window, which sorts them itself: tool bar or context menu only.
    QList<QAction*> toolbarActions() override { return {withIcon, withoutIcon}; }
    // The node the window passed to services.buildDataPage. For a database's kind page this is the
    // database node, not the kind node.
    AbsTreeItemModel::_ItemNode* source;
    QAction* withIcon;
    QAction* withoutIcon;
};

// ---- start-up of the tree ---------------------------------------------------

TEST_F(MainWindowTest, StartsWithTheStartPageAndTheExpandedTree) {
    // dev.txt holds semicolon-separated key=value pairs. This one makes an offline Android device
    // from the virtual_android/p1 folder.
    testutil::writeFile(root().filePath(QStringLiteral("virtual_android/p1/dev.txt")),
                        "uid=abc;model=X1;manufacturer=Acme;imei=123;sdk=17");
    // An empty iOS folder still gives a device node, with empty text and its 14 kind nodes.
    QDir().mkpath(root().filePath(QStringLiteral("virtual_ios/empty")));
    // A folder that holds only a dot file still counts as a database, as does the empty alpha
    // folder below.
    testutil::writeFile(root().filePath(QStringLiteral("local_databases/Work/.keep")), "");
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/alpha")));
    MainWindow& w = open();
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillobarte Vantorisk"));
    // Exactly two roots: the devices root and the local databases root.
    ASSERT_EQ(model().roots.size(), 2);
    EXPECT_EQ(devices()->children.size(), 2);
    QStringList dbs = texts(databases());
    dbs.sort();
    EXPECT_EQ(dbs, (QStringList{QStringLiteral("Work"), QStringLiteral("alpha")}));
    for (Node* db : databases()->children)
        EXPECT_TRUE(db->children.isEmpty());  // counted when first selected
    Node* android = nullptr;
    Node* ios = nullptr;
    for (Node* n : devices()->children)
        (n->type == NodeAndroidDevice ? android : ios) = n;
    ASSERT_TRUE(android && ios);
    EXPECT_EQ(android->text, QStringLiteral("Acme X1"));
    // The offline record has no serial of its own: serial and uid both read "abc".
    const AndroidDevice& rec = static_cast<_AndroidDeviceItemNode*>(android)->device;
    EXPECT_EQ(rec.serial, QStringLiteral("abc"));
    EXPECT_EQ(rec.uid, QStringLiteral("abc"));
    EXPECT_EQ(rec.imei, QStringLiteral("123"));
    EXPECT_EQ(rec.sdk, QStringLiteral("17"));
    EXPECT_EQ(rec.virtualFolder, root().filePath(QStringLiteral("virtual_android/p1")));
    // The kind nodes under each device are built at start-up: 11 for this Android device and 14
    // for the iOS one.
    EXPECT_EQ(android->children.size(), 11);
    EXPECT_EQ(ios->text, QString());
    EXPECT_EQ(ios->children.size(), 14);
    // The two roots and both device nodes all start expanded.
    for (Node* n : {static_cast<Node*>(model().devicesRoot), model().localDbRoot, android, ios})
        EXPECT_TRUE(w.tree()->isExpanded(model().indexOfNode(n)));
}

// The uid "../../escape" would reach outside ios_cache if used as a folder name. The window stores
// md5Hex of it instead, and the check confirms the result stays inside the folder.
TEST_F(MainWindowTest, AnOfflineDeviceIdThatWouldLeaveTheCacheFolderIsReplaced) {
    testutil::writeFile(root().filePath(QStringLiteral("virtual_ios/bad/dev.txt")), "uid=../../escape;displayName=X");
    open();
    ASSERT_EQ(devices()->children.size(), 1);
    const IOSDevice& rec = static_cast<_IOSDeviceItemNode*>(devices()->children[0])->device;
    EXPECT_EQ(rec.uniqueDeviceId, md5Hex(QStringLiteral("../../escape")));
    EXPECT_TRUE(isInsideFolder(root().filePath(QStringLiteral("ios_cache")), rec.uniqueDeviceId));
}

// ---- selection, pages and actions ---------------------------------------------

TEST_F(MainWindowTest, RootNodesShowTheStartPageWithTheirOwnActions) {
    // Both roots show the start page, but only the databases root offers an action: opening the
    // databases folder.
    MainWindow& w = open();
    select(databases());
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
    EXPECT_EQ(actionTexts(w.contextMenuActions()), QStringList{QStringLiteral("IDS_OPEN_LOCAL_DB_FOLDER")});
    select(devices());
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
    EXPECT_TRUE(w.contextMenuActions().isEmpty());
}

// Home starts as an empty folder. The first selection creates every store file that the loop
// checks, and gives each kind node a count of 0.
TEST_F(MainWindowTest, ALocalDatabaseIsCountedWhenFirstSelected) {
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/Home")));
    MainWindow& w = open();
    Node* db = databases()->children[0];
    select(db);
    // The seven kinds come in this order. The indexes used later rely on it: [1] is Contacts and
    // [4] is Notes.
    EXPECT_EQ(texts(db), (QStringList{QStringLiteral("SMS(0)"), QStringLiteral("Contacts(0)"), QStringLiteral("Calendar(0)"),
                                      QStringLiteral("Call History(0)"), QStringLiteral("Notes(0)"),
                                      QStringLiteral("Bookmarks(0)"), QStringLiteral("Playlists(0)")}));
    const QDir folder(root().filePath(QStringLiteral("local_databases/Home")));
    for (const char* f : {"contacts.db", "calendars.db", "calls.db", "notes.db", "bookmarks.db", "playlists.db",
                          "file-relay/var/mobile/Library/SMS/sms.db"})
        EXPECT_TRUE(folder.exists(QString::fromLatin1(f))) << f;
    auto* page = dynamic_cast<LocalDbDescForm*>(w.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lbDbName->text(), QStringLiteral("Home"));
    EXPECT_EQ(actionTexts(w.contextMenuActions()), QStringList{QStringLiteral("IDS_MI_REMVOE_LOCALDB")});

    // A note written behind the window's back shows only after a new count.
    {
        LocalNotesDb notes(folder.filePath(QStringLiteral("notes.db")));
        _Note n;
        n.title = QStringLiteral("t");
        notes.saveNote(n);
    }
    // Selecting the node away and back does not recount: the counts from the first selection stay.
    select(devices());
    select(db);
    EXPECT_EQ(db->children[4]->text, QStringLiteral("Notes(0)"));
    // "HOME" matches the node "Home", so the call recounts that node and adds none.
    w.onBackupFinished(QStringLiteral("HOME"));  // names compare ignoring case
    EXPECT_EQ(databases()->children.size(), 1);
    EXPECT_EQ(db->children[4]->text, QStringLiteral("Notes(1)"));
}

// An import into the database whose Contacts page is shown remakes its kind
// nodes: the page stays, and the window follows it to the new Contacts node
// (a departure afterwards must not look at the old one).
TEST_F(MainWindowTest, ABackupIntoTheShownDatabaseKeepsThePageOnItsNewKindNode) {
    // QPointer goes null once the page is deleted, so the test can see whether the page survived.
    QPointer<FakeDataPage> built;
    int builds = 0;
    // The hook replaces the real page factory. builds counts its calls, so a rebuilt page would
    // show as 2.
    services.buildDataPage = [&](int, Node* source, MainWindow* w) -> AbsMainForm* {
        ++builds;
        built = new FakeDataPage(source, w);
        return built;
    };
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/Home")));
    // A connected phone gives a device departure later, to check that it leaves the database's
    // page alone.
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("S")));
    Node* db = databases()->children[0];
    select(db);
    select(db->children[1]);  // Contacts(0)
    ASSERT_EQ(builds, 1);
    {
        // The contact goes straight into the store. The scope closes it before onBackupFinished
        // recounts.
        LocalContactsDb contacts(root().filePath(QStringLiteral("local_databases/Home/contacts.db")),
                                 QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
        pim::_Contact stored;
        contacts.mergeContact(pim::_Contact(0, QString(), QStringLiteral("Anna")), stored, nullptr);
    }
    // The recount remakes the kind nodes. The page is not rebuilt (builds stays 1), and the tree's
    // current index moves to the new Contacts node.
    w.onBackupFinished(QStringLiteral("Home"));
    EXPECT_EQ(db->children[1]->text, QStringLiteral("Contacts(1)"));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(w.currentPage(), built.data());
    EXPECT_EQ(w.tree()->currentIndex(), model().indexOfNode(db->children[1]));
    // This departure runs after the remake and must not touch the old Contacts node. The page
    // belongs to the database, so it stays current.
    w.onAndroidUSBDisconnected(QStringLiteral("S"));
    EXPECT_TRUE(devices()->children.isEmpty());
    EXPECT_EQ(w.currentPage(), built.data());
    // "Delete local Database" of its database still takes the page away first.
    select(db);
    // Selecting the database shows its description page, which builds no data page.
    EXPECT_EQ(builds, 1);
    // Yes confirms the deletion and Ok dismisses the success box. The test then checks that the
    // data page was taken away.
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    w.miRemoveLocalDb();
    EXPECT_TRUE(databases()->children.isEmpty());
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
}

// Every page of a local database: after an add, a delete or an import the
// database's node shows its new counts, and the page stays.
TEST_F(MainWindowTest, APagesChangesToItsDatabaseShowInTheTree) {
    // Each case first sets every count to 9, so a 0 after the action proves the page made the
    // window recount.
    const QString home = root().filePath(QStringLiteral("local_databases/Home"));
    QDir().mkpath(home);
    MainWindow& w = open();
    auto* db = static_cast<_LocalDbItemNode*>(databases()->children[0]);
    select(db);
    // Looks up the kind node by type, because a recount replaces the nodes and their pointers.
    const auto kind = [db](int type) {
        for (Node* n : db->children)
            if (n->type == type)
                return n;
        return static_cast<Node*>(nullptr);
    };
    // The node shows counts the database does not have, so only a recount shows 0.
    const auto showNine = [&] {
        db->counts.fill(9);
        // The kind nodes must be refreshed so their texts show the 9s now in counts.
        model().refreshLocalDbKindNodes(db);
    };
    struct Case {
        int type;
        const char* text;
        const char* deleteAll;
    };
    // The messages page names its delete-all action miToolbarDel; every other page uses
    // miToolbarDelete.
    for (const Case& c : {Case{NodeMessages, "SMS(0)", "miToolbarDel"}, Case{NodeContacts, "Contacts(0)", "miToolbarDelete"},
                          Case{NodeCalendar, "Calendar(0)", "miToolbarDelete"},
                          Case{NodeCallHistory, "Call History(0)", "miToolbarDelete"},
                          Case{NodeNotes, "Notes(0)", "miToolbarDelete"},
                          Case{NodeBookmarks, "Bookmarks(0)", "miToolbarDelete"},
                          Case{NodePlaylists, "Playlists(0)", "miToolbarDelete"}}) {
        SCOPED_TRACE(c.text);
        showNine();
        select(kind(c.type));
        AbsMainForm* page = w.currentPage();
        boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
        ASSERT_TRUE(page->runAction(c.deleteAll));
        // The deletion ran under the scripted Yes and Ok. The kind node now reads 0, and the same
        // page object stays current.
        EXPECT_EQ(kind(c.type)->text, QString::fromLatin1(c.text));
        EXPECT_EQ(w.currentPage(), page);
    }

    // The contacts page's add and import.
    PromptScript prompts;
    // Fills the editor's first name field and presses Save, as a user would in the add-contact
    // dialog.
    prompts.answer("EditContactForm", [](QDialog& d) {
        auto& form = static_cast<EditContactForm&>(d);
        form.wdEditContact->nameFields.first->setText(QStringLiteral("Eve"));
        emit form.btnSave->pressed();
        return form.result();
    });
    showNine();
    select(kind(NodeContacts));
    ASSERT_TRUE(w.currentPage()->runAction("miAdd"));
    EXPECT_EQ(kind(NodeContacts)->text, QStringLiteral("Contacts(1)"));
    const QString vcf = root().filePath(QStringLiteral("in.vcf"));
    // A one-card vCard with CRLF line ends, so the import takes the count from 1 to 2.
    testutil::writeFile(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nina Nu\r\nEND:VCARD\r\n");
    // The file dialog answers with this path and filter pair.
    prompts.fileAnswers = {{vcf, QStringLiteral("VCard Files(*.vcf)")}};
    ASSERT_TRUE(w.currentPage()->runAction("miImport"));
    QFile::remove(vcf);
    EXPECT_EQ(kind(NodeContacts)->text, QStringLiteral("Contacts(2)"));
}

// The folder is made after open(), so start-up did not see it. onBackupFinished for a name with no
// node adds the node with its seven kinds.
TEST_F(MainWindowTest, ABackupIntoANewDatabaseAddsItsNode) {
    open();
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/Fresh")));
    window->onBackupFinished(QStringLiteral("Fresh"));
    ASSERT_EQ(databases()->children.size(), 1);
    EXPECT_EQ(databases()->children[0]->text, QStringLiteral("Fresh"));
    EXPECT_EQ(databases()->children[0]->children.size(), 7);
}

// The factory also checks that a database's Contacts node asks for a page of type NodeContacts.
TEST_F(MainWindowTest, PageActionsWithAnIconGoOnTheToolBarAllIntoTheContextMenu) {
    QPointer<FakeDataPage> built;
    services.buildDataPage = [&](int type, Node* source, MainWindow* w) -> AbsMainForm* {
        EXPECT_EQ(type, NodeContacts);
        built = new FakeDataPage(source, w);
        return built;
    };
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/Home")));
    MainWindow& w = open();
    Node* db = databases()->children[0];
    select(db);
    Node* contacts = db->children[1];
    select(contacts);
    ASSERT_TRUE(built);
    // The page is built for the database node, not for the Contacts kind node that was clicked.
    EXPECT_EQ(built->source, db);
    EXPECT_EQ(w.contextMenuActions(), (QList<QAction*>{built->withIcon, built->withoutIcon}));
    const QList<QAction*> bar = w.mainToolBar()->actions();
    EXPECT_TRUE(bar.contains(built->withIcon));
    EXPECT_FALSE(bar.contains(built->withoutIcon));
    // Right-aligned: after the stretching label, before the separator and Home.
    const qsizetype at = bar.indexOf(built->withIcon);
    ASSERT_LT(at + 1, bar.size());
    EXPECT_TRUE(bar[at + 1]->isSeparator());

    // A second click on the selected node rebuilds its page; the old one goes later.
    QPointer<FakeDataPage> first = built;
    // Clicks with an empty index act on the current node. After the second click a new page
    // replaces the first one.
    w.onMainTreeClicked({});
    w.onMainTreeClicked({});
    EXPECT_NE(built.data(), first.data());
    // The old page is only deleted when deferred deletes run, so the test sends them before
    // checking the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(w.mainToolBar()->actions().contains(first ? first->withIcon : nullptr) && first);
}

// A width of 1001 gives sizes of 200 and 800: 20% and 80% of the space the splitter hands out.
TEST_F(MainWindowTest, ResizingSplitsTwentyEighty) {
    MainWindow& w = open();
    w.show();
    w.resize(1001, 680);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.mainSplitter()->sizes(), (QList<int>{200, 800}));
}

// ---- look ------------------------------------------------------------------------

// Where the tree begins once the window has laid out its widgets anew.
int settledTreeTop(MainWindow& w) {
    // Sends the queued layout events first, so the position read afterwards is the settled one.
    QCoreApplication::sendPostedEvents();
    // The tree's top-left corner mapped into window coordinates: the height of the menu and tool
    // bar band above it.
    return w.tree()->mapTo(&w, QPoint(0, 0)).y();
}

// Saves what the window shows in $QV_GRAB_DIR (when set), to look at.
void grab(QWidget& w, const char* name) {
    // Saves nothing when QV_GRAB_DIR is unset or empty, so the screenshots cost nothing in normal
    // runs.
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

// Every data page from this factory puts its icon action on the tool bar, which could make the bar
// taller.
TEST_F(MainWindowTest, TheTreeStaysInPlaceWhetherThePageHasToolBarButtonsOrNot) {
    services.buildDataPage = [](int, Node* source, MainWindow* w) -> AbsMainForm* {
        return new FakeDataPage(source, w);
    };
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/Home")));
    MainWindow& w = open();
    w.resize(1000, 680);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Node* db = databases()->children[0];
    select(db);  // the database's page puts no button on the tool bar
    const int treeTop = settledTreeTop(w);
    grab(w, "page-without-buttons.png");
    select(db->children[1]);  // this data page puts one there
    auto* page = dynamic_cast<FakeDataPage*>(w.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(settledTreeTop(w), treeTop);
    // widgetForAction returns the button the tool bar made for the action. It must exist and be
    // visible, so the test really compares a bar that has a button.
    QWidget* button = w.mainToolBar()->widgetForAction(page->withIcon);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    grab(w, "page-with-buttons.png");
    select(db);
    EXPECT_EQ(settledTreeTop(w), treeTop);
}

TEST_F(MainWindowTest, TheHeaderIsPaintedToTheRightEdgeOfAWideWindow) {
    MainWindow& w = open();
    // The header band is sampled at rows near its top, its middle and its bottom.
    w.resize(1800, 680);  // wider than the header's picture
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int band = settledTreeTop(w);
    const QImage shot = w.grab().toImage();
    grab(w, "wide-window.png");
    // Rows of the menu and tool bar band, at both ends: the same gradient.
    for (int y : {2, band / 2, band - 2}) {
        // name() gives the colour as #rrggbb, so the comparison is exact. The left pixel must not
        // be white, so an unpainted right edge would fail against it.
        const QString left = shot.pixelColor(0, y).name(), right = shot.pixelColor(shot.width() - 1, y).name();
        EXPECT_NE(left, QStringLiteral("#ffffff")) << "row " << y;
        EXPECT_EQ(right, left) << "row " << y;
    }
}

// ---- menu and node actions ------------------------------------------------------

TEST_F(MainWindowTest, DeleteLocalDatabaseAskedNoKeepsIt) {
    // The only file in Old is a dot file, yet Old is still a database node.
    testutil::writeFile(root().filePath(QStringLiteral("local_databases/Old/.hidden")), "x");
    open();
    select(databases()->children[0]);
    boxes.shown.clear();
    // A single No answers the confirmation. Both the node and the folder must stay.
    boxes.answers = {QMessageBox::No};
    window->miRemoveLocalDb();
    EXPECT_EQ(databases()->children.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(root().filePath(QStringLiteral("local_databases/Old"))));
}

TEST_F(MainWindowTest, DeleteLocalDatabaseRemovesTheFolderWithItsDotFiles) {
    testutil::writeFile(root().filePath(QStringLiteral("local_databases/Old/.hidden")), "x");
    MainWindow& w = open();
    select(databases()->children[0]);
    QPointer<AbsMainForm> dbPage = w.currentPage();
    boxes.shown.clear();
    // Only Yes is scripted; the success box that follows is recorded as the second box shown.
    boxes.answers = {QMessageBox::Yes};
    w.miRemoveLocalDb();
    EXPECT_FALSE(QFileInfo::exists(root().filePath(QStringLiteral("local_databases/Old"))));
    EXPECT_TRUE(databases()->children.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("IDS_REMOVE_LOCALDB_SUC"));
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
    // The database's page goes through deferred deletion, so the deferred deletes are sent before
    // checking it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dbPage.isNull());
}

TEST_F(MainWindowTest, ClearCacheReportsFailureAndResetsLoadTimes) {
    testutil::writeFile(root().filePath(QStringLiteral("virtual_android/p1/dev.txt")), "uid=abc;manufacturer=Acme");
    open();
    // Marks contacts as loaded on the offline device's session, so the clear can be seen to reset
    // the load time.
    const QSharedPointer<DeviceRunSession> session = window->pageSources().session(devices()->children[0]);
    session->setLoaded(NodeContacts);
    testutil::writeFile(root().filePath(QStringLiteral("android_cache/123/contacts.db")), "x");
    // ios_cache is a plain file here, so removing it as a folder fails. The Critical box reports
    // that failure, yet android_cache is still removed and the load time is reset.
    testutil::writeFile(root().filePath(QStringLiteral("ios_cache")), "a file where the folder belongs");
    window->miClearCache();
    EXPECT_FALSE(QFileInfo::exists(root().filePath(QStringLiteral("android_cache"))));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("IDS_CLEAR_CACHES_FAILED")));
    EXPECT_TRUE(session->lastLoad(NodeContacts).isNull());

    // Without the blocking file, the second clear succeeds and shows only the success box.
    QFile::remove(root().filePath(QStringLiteral("ios_cache")));
    boxes.shown.clear();
    window->miClearCache();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("IDS_CLEAR_CACHES_SUC"));
}

// Both delete whole folders, which takes its time: each runs under a
// progress dialog that says what it waits for, without a Cancel that could
// not stop the deletion.
TEST_F(MainWindowTest, ClearingTheCacheAndDeletingADatabaseShowWhatTheyWaitFor) {
    testutil::writeFile(root().filePath(QStringLiteral("local_databases/Old/contacts.db")), "x");
    testutil::writeFile(root().filePath(QStringLiteral("android_cache/123/contacts.db")), "x");
    QStringList titles;
    QList<bool> cancellable;
    // Records each progress dialog's title and whether its Cancel button is enabled, then runs the
    // dialog for real with exec.
    const DialogHandler previous = setDialogHandler([&](QDialog& dialog) {
        if (auto* form = qobject_cast<ProgressForm*>(&dialog)) {
            titles << form->windowTitle();
            cancellable << form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled();
        }
        return dialog.exec();
    });
    MainWindow& w = open();
    w.miClearCache();
    select(databases()->children[0]);
    w.miRemoveLocalDb();  // confirmed
    // Puts the fixture's handler back before the checks, so a failing check leaves the fixture
    // intact.
    setDialogHandler(previous);
    EXPECT_EQ(titles, (QStringList{"Clearing the cache files...", "Deleting the local database Old..."}));
    EXPECT_EQ(cancellable, (QList<bool>{false, false}));
    EXPECT_FALSE(QFileInfo::exists(root().filePath(QStringLiteral("android_cache"))));
    EXPECT_TRUE(databases()->children.isEmpty());
}

TEST_F(MainWindowTest, MessagePicturesGoWithTheirDatabaseAndWithTheCache) {
    // Each database gets one message picture. messagePictureDir maps the picture's path to the
    // folder that holds its thumbnail.
    for (const char* db : {"local_databases/Home", "local_databases/Work"}) {
        const QString folder = root().filePath(QString::fromLatin1(db));
        QDir().mkpath(folder);
        testutil::writeFile(messagePictureDir(folder + "/file-relay/a.jpg") + "/a.thumb", "picture");
    }
    // A picture of a cached device, which only the cache clear should remove.
    testutil::writeFile(messagePictureDir(root().filePath("ios_cache/U/file-relay/b.jpg")) + "/b.thumb", "picture");
    // messageCacheOf gives the folder where a database's message pictures live. Home's must go
    // with Home, and Work's must stay.
    const QString home = messageCacheOf(root().filePath("local_databases/Home"));
    const QString work = messageCacheOf(root().filePath("local_databases/Work"));
    ASSERT_TRUE(QFileInfo::exists(home + "/a.thumb"));
    MainWindow& w = open();
    select(child(databases(), QStringLiteral("Home")));
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    w.miRemoveLocalDb();
    EXPECT_FALSE(QFileInfo::exists(home));
    EXPECT_TRUE(QFileInfo::exists(work + "/a.thumb"));

    w.miClearCache();
    // Clearing the cache removes the whole picture cache root, including the thumbnails of Work's
    // pictures and the device's.
    EXPECT_FALSE(QFileInfo::exists(messageCacheRoot()));
}

// No web base is set in this fixture, so only these five menu entries are visible.
TEST_F(MainWindowTest, WebEntriesAreHiddenWithoutAServer) {
    MainWindow& w = open();
    QStringList visible;
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->isVisible())
                visible << a->text();
    EXPECT_EQ(visible, (QStringList{QStringLiteral("IDS_MI_OPEN_LOCAL_DB_FOLDER"), QStringLiteral("IDS_MI_EXIT"),
                                    QStringLiteral("IDS_MI_CLEAR_CACHE_FILES"),
                                    QStringLiteral("IDS_MI_CONNECT_ANDROID_WITH_WIFI"), QStringLiteral("IDS_MI_ABOUT_US")}));
    // RecordingOpener records every URL the window opens. None of the web slots may open one.
    RecordingOpener opener;
    w.miHelp();
    w.miHome();
    w.miFeedback();
    w.miCheckForUpdate();
    EXPECT_TRUE(opener.opened.isEmpty());
}

// ---- devices ------------------------------------------------------------------------

TEST_F(MainWindowTest, AnUnauthorisedPhoneWarnsThenConnectsAnyway) {
    // adb() reports SER1 as unauthorized. The warning must show the state with < and > escaped as
    // HTML entities, and the connection goes on anyway.
    phones.insert(QStringLiteral("SER1"), phone(QStringLiteral("SER1"), QStringLiteral("u1")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("SER1"), QStringLiteral("unauthorized <x>")));
    ASSERT_GE(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("Error:SER1\tunauthorized &lt;x&gt;")));
    // The fixture's usbSerials lists SER1 once: the connection was attempted despite the warning.
    EXPECT_EQ(usbSerials, QStringList{QStringLiteral("SER1")});
    ASSERT_EQ(devices()->children.size(), 1);
    Node* node = devices()->children[0];
    EXPECT_EQ(node->text, QStringLiteral("Acme X1"));
    // The new device node becomes the current node, is expanded, and shows the Android info page.
    EXPECT_EQ(w.tree()->currentIndex(), model().indexOfNode(node));
    EXPECT_TRUE(w.tree()->isExpanded(model().indexOfNode(node)));
    EXPECT_NE(dynamic_cast<AndroidDeviceInfoForm*>(w.currentPage()), nullptr);
}

TEST_F(MainWindowTest, AFailedConnectionAddsNothing) {
    open();
    // No phone named GONE is registered, so the connection fails and nothing is added.
    window->onAndroidUSBConnected(adb(QStringLiteral("GONE")));
    EXPECT_TRUE(devices()->children.isEmpty());
}

TEST_F(MainWindowTest, WithoutCountryCodeTheUserIsAskedFirst) {
    // An empty country code gives a box naming the device, then a run of the country chooser. The
    // fixture's chooser answers with chosenCountry, which ends up in mmc.
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1"), QString()));
    chosenCountry = QStringLiteral("412");
    open();
    window->onAndroidUSBConnected(adb(QStringLiteral("S")));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("IDS_ANDROID_Acme X1_CANT_READ_MMC_NUMBER"));
    EXPECT_EQ(countryChooserRuns, 1);
    ASSERT_EQ(devices()->children.size(), 1);
    EXPECT_EQ(static_cast<_AndroidDeviceItemNode*>(devices()->children[0])->device.mmc,
              QStringLiteral("412"));
}

TEST_F(MainWindowTest, AnUnknownCountryCodeOpensTheChooserWithoutMessage) {
    // A code the window does not recognise opens the chooser without a box. chosenCountry is left
    // unset here, so the phone's own code stays.
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1"), QStringLiteral("000")));
    open();
    window->onAndroidUSBConnected(adb(QStringLiteral("S")));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(countryChooserRuns, 1);
    EXPECT_EQ(static_cast<_AndroidDeviceItemNode*>(devices()->children[0])->device.mmc,
              QStringLiteral("000"));  // chooser cancelled: the code stands
}

// The offline node has the same uid u1 as the phone, so connecting replaces that node. The second
// connect must not add another one.
TEST_F(MainWindowTest, AReconnectedPhoneReplacesItsNode) {
    testutil::writeFile(root().filePath(QStringLiteral("virtual_android/p1/dev.txt")), "uid=u1;manufacturer=Old");
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    open();
    auto* offline = static_cast<_AndroidDeviceItemNode*>(devices()->children[0]);
    // The old node's session is marked as loaded, so the check below proves the new node has a
    // fresh session.
    window->pageSources().session(offline)->setLoaded(NodePlaylists);
    window->onAndroidUSBConnected(adb(QStringLiteral("S")));
    window->onAndroidUSBConnected(adb(QStringLiteral("S")));
    ASSERT_EQ(devices()->children.size(), 1);
    auto* node = static_cast<_AndroidDeviceItemNode*>(devices()->children[0]);
    EXPECT_EQ(node->text, QStringLiteral("Acme X1"));
    EXPECT_TRUE(window->pageSources().session(node)->lastLoad(NodePlaylists).isNull());
    EXPECT_EQ(window->tree()->currentIndex(), model().indexOfNode(node));
}

TEST_F(MainWindowTest, UnpluggingRemovesOnlyTheUsbPhone) {
    // A phone reached over Wi-Fi, filled in by the connectAndroidWifi hook when miConnectWifi
    // runs.
    AndroidDevice wifi = phone(QStringLiteral("W"), QStringLiteral("u2"));
    wifi.wifi = true;
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    services.connectAndroidWifi = [&](AndroidDevice& d, QWidget*) {
        d = wifi;
        return true;
    };
    open();
    window->onAndroidUSBConnected(adb(QStringLiteral("S")));
    window->miConnectWifi();
    ASSERT_EQ(devices()->children.size(), 2);
    window->onAndroidUSBDisconnected(QStringLiteral("W"));  // its cable: still on Wi-Fi
    EXPECT_EQ(devices()->children.size(), 2);
    // Unplugging S removes the USB phone. The Wi-Fi phone remains, because a departure over the
    // cable does not end a Wi-Fi connection.
    window->onAndroidUSBDisconnected(QStringLiteral("S"));
    ASSERT_EQ(devices()->children.size(), 1);
    EXPECT_TRUE(static_cast<_AndroidDeviceItemNode*>(devices()->children[0])->device.wifi);
}

TEST_F(MainWindowTest, TheShownDevicesDepartureShowsTheStartPage) {
    QPointer<FakeDataPage> built;
    services.buildDataPage = [&](int, Node* source, MainWindow* w) -> AbsMainForm* {
        built = new FakeDataPage(source, w);
        return built;
    };
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("S")));
    // Index 5 is the Contacts kind of an Android device, so a data page is built for it.
    select(devices()->children[0]->children[5]);  // Contacts
    ASSERT_TRUE(built);
    w.onAndroidUSBDisconnected(QStringLiteral("S"));
    EXPECT_TRUE(devices()->children.isEmpty());
    // When the shown device leaves, the start page replaces its page, the context menu empties,
    // and the old page is deleted later.
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
    EXPECT_TRUE(w.contextMenuActions().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(built.isNull());
}

// A page may still look at its node while it is destroyed; at shut-down the
// nodes must outlive it.
TEST_F(MainWindowTest, ThePageGoesBeforeTheTreeAtShutDown) {
    struct PeekingPage : FakeDataPage {
        PeekingPage(Node* source, QWidget* parent, QString* seen) : FakeDataPage(source, parent), seen(seen) {}
        // Reads the node's text in the destructor. This only works if the model and its nodes
        // still exist when the page is destroyed.
        ~PeekingPage() override { *seen = source->text; }
        QString* seen;
    };
    QString seenAtDestruction;
    services.buildDataPage = [&](int, Node* source, MainWindow* w) -> AbsMainForm* {
        return new PeekingPage(source, w, &seenAtDestruction);
    };
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("S")));
    select(devices()->children[0]->children[5]);
    ASSERT_NE(dynamic_cast<PeekingPage*>(w.currentPage()), nullptr);
    QPointer<QAbstractItemModel> tree(&model());
    bool treeAliveAtPageEnd = false;
    // When the page's destroyed signal fires, the QPointer tells whether the model is still alive.
    QObject::connect(w.currentPage(), &QObject::destroyed, [&] { treeAliveAtPageEnd = !tree.isNull(); });
    // Destroying the window runs the whole shut-down order under test.
    window.reset();
    EXPECT_TRUE(treeAliveAtPageEnd);
    EXPECT_EQ(seenAtDestruction, QStringLiteral("Acme X1"));
}

TEST_F(MainWindowTest, DisconnectDeviceRemovesTheSelectedNodeOnly) {
    // The connected iOS device arrives with a country code, so no chooser runs.
    iosValues[QStringLiteral("udid-1")] = {{QStringLiteral("UniqueDeviceID"), QStringLiteral("udid-1")},
                                           {QStringLiteral("DeviceName"), QStringLiteral("Anna")},
                                           {QStringLiteral("MobileSubscriberCountryCode"), QStringLiteral("262")}};
    testutil::writeFile(root().filePath(QStringLiteral("virtual_ios/off/dev.txt")), "uid=x;displayName=Offline");
    open();
    window->iosDeviceConnected(QStringLiteral("udid-1"));
    // The device's values are read on a worker, so the node appears only after polling.
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 2; }));
    // The new device is the current node, so only it is removed. The offline device's node and
    // folder stay.
    window->miUnmountDevice();
    EXPECT_EQ(texts(devices()), QStringList{QStringLiteral("Offline")});
    EXPECT_TRUE(QFileInfo::exists(root().filePath(QStringLiteral("virtual_ios/off"))));
}

TEST_F(MainWindowTest, AnIPhoneArrivesWithCountryNodeAndTip) {
    // These values lack a country code, so the fixture's chooser supplies chosenCountry after the
    // box that names the device.
    iosValues[QStringLiteral("udid-1")] = {{QStringLiteral("UniqueDeviceID"), QStringLiteral("udid-1")},
                                           {QStringLiteral("DeviceName"), QStringLiteral("Anna")},
                                           {QStringLiteral("ProductType"), QStringLiteral("iPhone5,2")},
                                           {QStringLiteral("ProductVersion"), QStringLiteral("7.0.4")}};
    chosenCountry = QStringLiteral("262");
    MainWindow& w = open();
    qsizetype nodesAtTip = -1;
    // Records how many device nodes exist at the moment the tip box is shown.
    boxes.onShown = [&](const ShownBox& box) {
        if (box.text == QStringLiteral("IDS_IPHONE_CONNECTIONS_CONTACTS_SYNC_TIPS"))
            nodesAtTip = devices()->children.size();
    };
    w.iosDeviceConnected(QStringLiteral("udid-1"));
    ASSERT_TRUE(waitFor([&] { return boxes.shown.size() == 2; }));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("IDS_ANDROID_Anna_CANT_READ_MMC_NUMBER"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("IDS_IPHONE_CONNECTIONS_CONTACTS_SYNC_TIPS"));
    EXPECT_EQ(nodesAtTip, 1) << "the iPhone is in the tree before its tip";
    ASSERT_EQ(devices()->children.size(), 1);
    const IOSDevice& rec = static_cast<_IOSDeviceItemNode*>(devices()->children[0])->device;
    EXPECT_EQ(rec.deviceName, QStringLiteral("Anna"));
    EXPECT_EQ(rec.device, QStringLiteral("udid-1"));
    EXPECT_EQ(rec.mobileCountryCode, QStringLiteral("262"));
    EXPECT_NE(dynamic_cast<IOSDeviceInfoForm*>(w.currentPage()), nullptr);
    w.iosDeviceDisconnected(QStringLiteral("udid-1"));
    EXPECT_TRUE(devices()->children.isEmpty());
    EXPECT_NE(dynamic_cast<GetStartForm*>(w.currentPage()), nullptr);
}

// "locked" has no values in iosValues, so the read fails. The failure is shown in a Critical box
// and no node is added.
TEST_F(MainWindowTest, AnUnreadableIPhoneShowsTheErrorAndAddsNothing) {
    open();
    window->iosDeviceConnected(QStringLiteral("locked"));
    ASSERT_TRUE(waitFor([&] { return boxes.shown.size() == 1; }));
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Could not connect to the device.")));
    EXPECT_TRUE(devices()->children.isEmpty());
}

// The iPhone comes back after each restore of a transfer: its tip must not
// hold the tree (nor the device events queued behind a modal box).
TEST_F(MainWindowTest, TheIPhonesTipBlocksNothing) {
    iosValues[QStringLiteral("udid-1")] = {{QStringLiteral("UniqueDeviceID"), QStringLiteral("udid-1")},
                                           {QStringLiteral("DeviceName"), QStringLiteral("Anna")},
                                           {QStringLiteral("MobileSubscriberCountryCode"), QStringLiteral("262")}};
    MainWindow& w = open();
    // Clearing the handler makes real boxes appear and returns the recorder, which is put back at
    // the end.
    const MessageBoxHandler recorder = setMessageBoxHandler({});  // real boxes
    w.iosDeviceConnected(QStringLiteral("udid-1"));
    ASSERT_TRUE(waitFor([&] { return devices()->children.size() == 1; }));
    QMessageBox* tip = w.findChild<QMessageBox*>();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    // The tip is visible but not modal, so nothing blocks the tree.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w.iosDeviceDisconnected(QStringLiteral("udid-1"));
    // The departure is handled at once; none is queued behind the tip.
    EXPECT_EQ(w.pendingDeviceEvents(), 0);
    EXPECT_TRUE(devices()->children.isEmpty());
    setMessageBoxHandler(recorder);
    // The real tip box is still open, so the test deletes it itself.
    delete tip;
}

TEST_F(MainWindowTest, ADepartureNeverMatchesAnOfflineDevice) {
    // An offline iOS device with uid x. Neither an empty udid nor its own uid may remove it.
    testutil::writeFile(root().filePath(QStringLiteral("virtual_ios/off/dev.txt")), "uid=x");
    open();
    window->iosDeviceDisconnected(QString());
    window->iosDeviceDisconnected(QStringLiteral("x"));
    EXPECT_EQ(devices()->children.size(), 1);
}

// The values are read on a worker: an iPhone that leaves before they are in
// never joins, however late they come.
TEST_F(MainWindowTest, AnIPhoneThatLeavesWhileItIsReadNeverJoins) {
    iosValues[QStringLiteral("udid-1")] = {{QStringLiteral("UniqueDeviceID"), QStringLiteral("udid-1")},
                                           {QStringLiteral("MobileSubscriberCountryCode"), QStringLiteral("262")}};
    // reading is set when the worker starts its read, and released lets the held read go on.
    std::atomic<bool> reading{false}, released{false};
    // Held by every copy of the read; the worker's copy goes only after the
    // window has had the reading (its thread object is deleted last).
    auto copies = std::make_shared<int>();
    // The weak_ptr counts the copies of the hook lambda that still hold copies.
    const std::weak_ptr<int> watch = copies;
    services.readIosValues = [read = services.readIosValues, copies, &reading, &released](const QString& udid,
                                                                                         const QStringList& keys) {
        reading = true;
        testutil::waitUntil([&] { return released.load(); });
        return read(udid, keys);
    };
    // Drops the test's own copy, so only copies of the lambda keep the count up.
    copies.reset();
    MainWindow& w = open();
    // The count before any read, taken once the window holds its copy of the hook.
    const long idle = watch.use_count();  // the fixture's copy and the window's
    w.iosDeviceConnected(QStringLiteral("udid-1"));
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));
    w.iosDeviceDisconnected(QStringLiteral("udid-1"));
    released = true;
    // Once the count falls back to idle, the worker's copy is gone. By then the window has had the
    // late values and must have added nothing and shown no box.
    ASSERT_TRUE(waitFor([&] { return watch.use_count() == idle; }));
    EXPECT_TRUE(devices()->children.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// ---- device events while a modal dialog runs --------------------------------------

TEST_F(MainWindowTest, DeviceEventsDuringAProgressDialogWaitForIt) {
    QPointer<FakeDataPage> built;
    services.buildDataPage = [&](int, Node* source, MainWindow* w) -> AbsMainForm* {
        built = new FakeDataPage(source, w);
        return built;
    };
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    phones.insert(QStringLiteral("T"), phone(QStringLiteral("T"), QStringLiteral("u2")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("S")));
    select(devices()->children[0]->children[5]);
    ASSERT_TRUE(built);
    // Saved so the test can check that the page's node is neither removed nor replaced while the
    // dialog runs.
    Node* pageSource = built->source;

    // The page runs a progress dialog; a phone leaves and another arrives meanwhile.
    ProgressForm form(QString(), nullptr);
    // A zero-delay timer runs inside the dialog's own event loop, so the events arrive while the
    // dialog is modal.
    QTimer::singleShot(0, &form, [&] {
        w.onAndroidUSBDisconnected(QStringLiteral("S"));
        w.onAndroidUSBConnected(adb(QStringLiteral("T")));
        // Both events wait in the queue: the tree still holds S, and the page is untouched.
        EXPECT_EQ(w.pendingDeviceEvents(), 2);
        EXPECT_EQ(w.currentPage(), built.data());
        EXPECT_EQ(devices()->children.size(), 1);
        EXPECT_EQ(built->source, pageSource);  // still in the tree
        // Ends the dialog with result 1, which exec returns below.
        reportSuccess(&form, QString());
    });
    EXPECT_EQ(form.exec(), 1);
    EXPECT_TRUE(built);  // the page outlived its dialog
    EXPECT_EQ(devices()->children.size(), 1);
    // The queue runs once nothing modal is open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.pendingDeviceEvents() == 0; }, testutil::kPatienceMs));
    // Once nothing modal is open, the queue drains in order: S leaves, T arrives, and T's info
    // page is shown.
    ASSERT_EQ(devices()->children.size(), 1);
    EXPECT_EQ(static_cast<_AndroidDeviceItemNode*>(devices()->children[0])->device.serial,
              QStringLiteral("T"));
    EXPECT_NE(dynamic_cast<AndroidDeviceInfoForm*>(w.currentPage()), nullptr);
}

TEST_F(MainWindowTest, DeviceEventsWaitUntilThePagesDialogHasReturned) {
    QPointer<FakeDataPage> built;
    services.buildDataPage = [&](int, Node* source, MainWindow* w) -> AbsMainForm* {
        built = new FakeDataPage(source, w);
        return built;
    };
    phones.insert(QStringLiteral("S"), phone(QStringLiteral("S"), QStringLiteral("u1")));
    MainWindow& w = open();
    w.onAndroidUSBConnected(adb(QStringLiteral("S")));
    select(devices()->children[0]->children[5]);
    ASSERT_TRUE(built);

    // The dialog is closed but its loop still runs when the phone leaves: the
    // page that waits in execDialog keeps its node and is not deleted there.
    ProgressForm form(QString(), nullptr);
    // The dialog is already done, but execDialog has not returned yet when the phone leaves.
    QTimer::singleShot(0, &form, [&] {
        form.done(1);
        w.onAndroidUSBDisconnected(QStringLiteral("S"));
        EXPECT_EQ(w.pendingDeviceEvents(), 1);
        // Deferred deletes are sent inside that window on purpose: the page must survive them, and
        // the node must stay in the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(built);
        EXPECT_EQ(devices()->children.size(), 1);
    });
    EXPECT_EQ(execDialog(form), 1);
    EXPECT_TRUE(built);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.pendingDeviceEvents() == 0; }, testutil::kPatienceMs));
    // Only after execDialog returns does the queued departure remove the device.
    EXPECT_TRUE(devices()->children.isEmpty());
}

}  // namespace

// ---- the update answer -------------------------------------------------------------

#include "LoopbackHttpServer.h"
#include "shell/UpdateCheckClient.h"
#include "shell/WebLinks.h"

namespace {

// Each test starts with no time file, so an update check is due. The web base points at the
// loopback server, and a quit only increments a counter.
class MainWindowUpdate : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QFile::remove(UpdateCheckClient::timeFilePath());
        setWebBase(server.base());
        services.checkForUpdate = true;
        services.quitApplication = [this] { ++quits; };
    }
    // The web base and the time file are reset after the window is gone, so nothing the window
    // does at shut-down sees them changed.
    void TearDown() override {
        MainWindowTest::TearDown();
        setWebBase(QString());
        QFile::remove(UpdateCheckClient::timeFilePath());
    }
    // Opens the window and waits for the answer to be handled.
    void openAndWaitForAnswer() {
        open();
        window->show();
        // The spy is attached after open(), so the test waits for the answer to the check that
        // open() started.
        QSignalSpy answered(window->updateChecker(), &UpdateCheckClient::answered);
        ASSERT_TRUE(answered.wait(testutil::kPatienceMs));
    }
    LoopbackHttpServer server;
    RecordingOpener opener;
    int quits = 0;
};

TEST_F(MainWindowUpdate, YesOpensTheDownloadAndQuits) {
    // The answer is a download address on the server's own host.
    server.body = "https://127.0.0.1/vantorisk-3.2.exe";
    boxes.answers = {QMessageBox::Yes};
    openAndWaitForAnswer();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("A new version of Quillobarte Vantorisk is available. Would you like to download it now?"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/vantorisk-3.2.exe"))});
    // After Yes, the download opens, the window hides and the application quits once. The one
    // request went to the check script with a pid.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("GET /sms_check_update.php?pid="));
}

TEST_F(MainWindowUpdate, NoKeepsTheProgramRunning) {
    server.body = "https://127.0.0.1/vantorisk-3.2.exe";
    boxes.answers = {QMessageBox::No};
    openAndWaitForAnswer();
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(quits, 0);
}

TEST_F(MainWindowUpdate, AnErrorStatusShowsNothingAndWaitsADay) {
    // An error status shows no box but still writes the time file.
    server.status = 404;
    server.body = "https://127.0.0.1/x";
    openAndWaitForAnswer();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(UpdateCheckClient::timeFilePath()));
    window.reset();
    open();  // the next start within a day sends nothing
    // Gives a second window time to send a request. The count stays at 1, because a check was made
    // within the day.
    QTest::qWait(100);
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(MainWindowUpdate, AnAddressOfAnotherHostIsIgnored) {
    // An address whose host is not the server's host is ignored: no box and no opened URL.
    server.body = "https://elsewhere.example/x.exe";
    openAndWaitForAnswer();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(MainWindowUpdate, WebEntriesOpenPagesOfTheConfiguredServer) {
    // With a web base set, each web entry opens a page under the base. The update page's query
    // carries buildconfig::productId and a version.
    open();
    window->miHelp();
    window->miFeedback();
    window->miHome();
    window->miCheckForUpdate();
    const QString b = server.base();
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl(b + QStringLiteral("/vantorisk/help.html")),
                                           QUrl(b + QStringLiteral("/support.html")),
                                           QUrl(b + QStringLiteral("/vantorisk.html")),
                                           QUrl(b + QStringLiteral("/sms_check_update.php?pid=") +
                                                QString::fromLatin1(buildconfig::productId) + QStringLiteral("&ver=17"))}));
}

}  // namespace

namespace {

TEST_F(MainWindowTest, NamesThatDifferInCaseOnlyAreTwoDatabasesHere) {
    // The folders "work" and "Work" are both listed, and each gets its own seven kind nodes when
    // first selected.
    QDir().mkpath(root().filePath(QStringLiteral("local_databases/work")));
    testutil::writeFile(root().filePath(QStringLiteral("local_databases/Work/notes.db")), QByteArray());
    open();
    ASSERT_EQ(databases()->children.size(), 2);
    for (Node* db : databases()->children) {
        select(db);
        EXPECT_EQ(db->children.size(), 7) << db->text.toStdString();
    }
}

}  // namespace
