// The call history page on a local database and on stored devices: list,
// count, column widths, deletion (all or none), backup, export names, and
// the actions of each source.
#include "ui/messages/CallHistoryMainForm.h"

#include "CallPageSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "localdb/LocalCallHistoryDb.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"
#include "ui/pagebase/LocalDbSelForm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using callpage::call;
using callpage::fillCalls;
using callpage::storedAddresses;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// Each test gets a fresh temporary folder "Home" holding a calls.db of three calls, registered in
// the tree as a local-database node; boxes records every message box shown and the answers queued
// for them, and prompts answers the dialogs the page opens.
class CallPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test here if the temporary folder could not be made, since every path below is
        // built from it.
        ASSERT_TRUE(dir.isValid());
        localDb = dir.filePath("Home");
        QDir().mkpath(localDb);
        // The dates are out of order so the newest-first sort can be seen: 3000 gives 555-0102,
        // 2000 gives 555-0103 and 1000 gives 555-0101, which is the row order the tests expect.
        fillCalls(localDb, {call("555-0101", 1000, 4), call("555-0102", 3000, 5), call("555-0103", 2000, 8)});
        // The node is made after calls.db is written, and every page built from it reads this
        // folder.
        localNode = tree.addLocalDbNode(QDir(localDb), {});
    }
    // Also passes tree.devicesRoot, which lets the page see the other devices in the tree; the
    // last test shows that a connected iPhone there enables the transfer entries.
    std::unique_ptr<CallHistoryMainForm> page(AbsTreeItemModel::_ItemNode* source) {
        return std::make_unique<CallHistoryMainForm>(source, tree.devicesRoot);
    }
    // Reads the Number column of each row in view order, so the result shows the model's sorting.
    QStringList rows(const CallHistoryMainForm& p) {
        QStringList list;
        for (int r = 0; r < p.model.rowCount(); ++r)
            list << p.model.index(r, ItemModelCall::Number).data().toString();
        return list;
    }

    QTemporaryDir dir;
    QString localDb;
    ItemModelMain tree;
    AbsTreeItemModel::_ItemNode* localNode = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

// With the page 523 pixels wide, each of the five header sections is expected to be exactly 100
// pixels.
TEST_F(CallPage, LocalDatabaseListsNewestFirstWithCountAndEqualColumns) {
    auto p = page(localNode);
    // Newest first, as traced from the dates written in SetUp.
    EXPECT_EQ(rows(*p), (QStringList{"555-0102", "555-0103", "555-0101"}));
    EXPECT_EQ(p->lbCount->text(), "Total:3");
    // Loading a readable store shows no message box.
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(p->model.columnCount(), 5);
    p->resize(523, 400);
    p->show();
    // Lets the show and resize events run, so the header has laid out its sections before they are
    // measured.
    QCoreApplication::processEvents();
    QHeaderView* h = p->listCalls->header();
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(h->sectionSize(c), 100) << c;
    // A current row is set only so the saved screenshot shows a highlighted row.
    p->listCalls->setCurrentIndex(p->model.index(1, 0));
    callpage::grab(p.get(), "calls-local.png");
}

TEST_F(CallPage, StoredDevicesAndFoldersWithoutCallsDbShowAnEmptyList) {
    AndroidDevice android;
    android.virtualFolder = dir.filePath("virtual_android/pixel");
    android.model = "Pixel";
    IOSDevice iphone;
    iphone.offlineFolder = dir.filePath("virtual_ios/kept");
    iphone.deviceName = "Kept";
    QDir().mkpath(android.virtualFolder);
    QDir().mkpath(iphone.offlineFolder);
    // Only the iPhone folder gets a calls.db; the Android folder is left without one.
    fillCalls(iphone.offlineFolder, {call("555-0199", 5000, 4)});
    struct Case {
        const char* name;
        AbsTreeItemModel::_ItemNode* node;
        QString label;
        QString folder;
    } cases[] = {
        {"stored Android phone without calls.db", tree.addAndroidDeviceNode(android), "Total:0", android.virtualFolder},
        {"stored iPhone", tree.addIOSDeviceNode(iphone), "Total:1", iphone.offlineFolder},
    };
    for (const Case& c : cases) {
        auto p = page(c.node);
        EXPECT_EQ(p->lbCount->text(), c.label) << c.name;
        // The file is expected in both folders after the page opens, so for the Android phone the
        // page creates an empty store where there was none.
        EXPECT_TRUE(QFile::exists(QDir(c.folder).filePath("calls.db"))) << c.name;
        // A stored Android phone gets three tool-bar actions and a stored iPhone none.
        EXPECT_TRUE(p->toolbarActions().size() == (c.node->type == NodeAndroidDevice ? 3 : 0)) << c.name;
    }
    // An empty or newly made store is not an error, so no box is shown.
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(CallPage, DeletingSelectedCallsIsAllOrNone) {
    auto p = page(localNode);
    // The second of the three rows refuses to go.
    {
        // The connection lives only in this block, so it is closed before the page deletes
        // anything.
        Sqlite3DB db;
        db.openThrow(QDir(localDb).filePath("calls.db"), Sqlite3DB::ReadWrite);
        QString error;
        // RAISE(ABORT, ...) makes SQLite fail any delete of 555-0103's row with this message.
        // Under the newest-first order that row is the second of the three, so one row would be
        // gone already if each delete were committed on its own.
        ASSERT_EQ(db.exec("create trigger refuse before delete on call when old.address='555-0103' "
                          "begin select raise(abort, 'injected failure'); end;",
                          error),
                  0)
            << error.toStdString();
    }
    p->listCalls->selectAll();
    // All three rows are selected before the delete runs.
    ASSERT_EQ(p->selectedCalls().size(), 3);
    p->runAction("miDelete");
    // Two boxes: the confirmation, then an error whose text carries the trigger's message.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, "Confirm to delete selected Call History?");
    EXPECT_EQ(boxes.shown[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown[1].text.contains("injected failure"));
    // The store still holds all three calls.
    EXPECT_EQ(storedAddresses(localDb).size(), 3) << "a failure at the second call deletes none";
    // The count label is not updated after a delete that failed.
    EXPECT_EQ(p->lbCount->text(), "Total:3");
}

TEST_F(CallPage, DeleteSelectedAllOrRefused) {
    struct Case {
        const char* name;
        // Under the newest-first order, rows 0 and 2 are 555-0102 and 555-0101, which is why only
        // 555-0103 is left in the second case.
        bool select;  // rows 0 and 2
        QMessageBox::StandardButton answer;
        QStringList left;
        QString label;
        QString question;
    } cases[] = {
        {"refused question changes nothing", true, QMessageBox::No, {"555-0101", "555-0102", "555-0103"}, "Total:3",
         "Confirm to delete selected Call History?"},
        {"tool bar with a selection deletes only it", true, QMessageBox::Yes, {"555-0103"}, "Total:1",
         "Confirm to delete selected Call History?"},
        {"tool bar without a selection deletes the file", false, QMessageBox::Yes, {}, "Total:0",
         "Confirm to delete all Call History?"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the same three calls and a new page, so the cases do not
        // depend on one another.
        fillCalls(localDb, {call("555-0101", 1000, 4), call("555-0102", 3000, 5), call("555-0103", 2000, 8)});
        auto p = page(localNode);
        if (c.select) {
            p->listCalls->selectionModel()->select(p->model.index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            p->listCalls->selectionModel()->select(p->model.index(2, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Only the box from this case is checked, and the single queued answer goes to the
        // confirmation question.
        boxes.shown.clear();
        boxes.answers = {c.answer};
        // The question asks about the selection when rows are selected and about all calls when
        // none are.
        p->runAction("miToolbarDelete");
        ASSERT_FALSE(boxes.shown.isEmpty()) << c.name;
        EXPECT_EQ(boxes.shown[0].text, c.question) << c.name;
        QStringList left = storedAddresses(localDb);
        // Sorted so the check does not rest on the order the store returns.
        left.sort();
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(p->lbCount->text(), c.label) << c.name;
        // calls.db is still there in every case, even when all calls are gone.
        EXPECT_TRUE(QFile::exists(QDir(localDb).filePath("calls.db"))) << c.name;
    }
}

// Neither delete entry does anything on this source: no question and no error box.
TEST_F(CallPage, DeleteOnAnIOSStoreOrWithoutStoreDoesNothing) {
    IOSDevice online;
    // A device identifier is set, so this node counts as a connected iPhone and not a stored one.
    online.device = online.uniqueDeviceId = "0000c0ffee";
    // iCloud refused by the check: the store stays null.
    online.backupTime = QDateTime::currentDateTime();
    online.manifestTime = QDateTime::currentDateTime();
    auto p = page(tree.addIOSDeviceNode(online));
    boxes.shown.clear();
    p->runAction("miToolbarDelete");
    p->runAction("miDelete");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(CallPage, BackupProposesTheNameAndSignalsOnlyAfterSuccess) {
    AndroidDevice phone;
    phone.virtualFolder = localDb;  // a stored phone reading the same calls
    // The model contains '/' and ':', which must not reach the proposed database name (checked
    // below).
    phone.model = "Acme/X:1";
    auto p = page(tree.addAndroidDeviceNode(phone));
    const QString target = dir.filePath("local_databases/backup-target");
    QString proposed;
    // The scripted dialog records the name it proposes, points it at the target folder, makes that
    // folder and returns 1, which is QDialog::Accepted.
    prompts.answer("LocalDbSelForm", [&](QDialog& d) {
        auto& form = static_cast<LocalDbSelForm&>(d);
        proposed = form.cbLocalDbNames->currentText();
        form.dbDir = QDir(target);
        QDir().mkpath(target);
        return 1;
    });
    // Counts each backupFinished emission from here on.
    QSignalSpy finished(p.get(), &CallHistoryMainForm::backupFinished);
    p->runAction("miToolbarBackup");
    EXPECT_EQ(proposed, LocalDbSelForm::proposedNameFor(phone.displayName()));
    EXPECT_FALSE(proposed.contains('/') || proposed.contains(':'));
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the name of the chosen database folder, not its full path.
    EXPECT_EQ(finished[0][0].toString(), "backup-target");
    // All three calls were copied into the target's calls.db.
    EXPECT_EQ(storedAddresses(target).size(), 3);

    prompts.answer("ProgressForm", [](QDialog& d) {
        // singleShot with a delay of 0 fires only once d.exec() is running its event loop, so
        // Cancel is clicked while the progress dialog is open. Because the context object is &d,
        // the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("btnCancel")->click(); });
        return d.exec();
    });
    p->runAction("miToolbarBackup");
    // The count is still 1 from the first backup.
    EXPECT_EQ(finished.count(), 1) << "a cancelled backup emits nothing";

    auto local = page(localNode);
    prompts.answer("LocalDbSelForm", [&](QDialog& d) {
        proposed = static_cast<LocalDbSelForm&>(d).cbLocalDbNames->currentText();
        // Returning 0 rejects the dialog, so this run only records the proposed name and copies
        // nothing.
        return 0;
    });
    local->listCalls->selectAll();
    local->runAction("miBackup");
    // For a local-database source the proposed name is expected to be just "-backup".
    EXPECT_EQ(proposed, "-backup");
}

// The filter's suffix is added only when the chosen name has none. An existing suffix is kept even
// if it does not match the filter. A dot in a folder name, as in v1.2, is not a suffix. A filter
// index outside 0 and 1 gives an empty result.
TEST(CallExportName, SuffixFollowsTheFilterOnlyWithoutOne) {
    struct Case {
        QString path;
        int filter;  // 0 text, 1 CSV
        QString expected;
    } cases[] = {
        {"/h/calls", 1, "/h/calls.csv"},  {"/h/calls", 0, "/h/calls.txt"},
        {"/h/calls.txt", 1, "/h/calls.txt"}, {"/h/calls.log", 1, "/h/calls.log"},
        {"/h/v1.2/calls", 0, "/h/v1.2/calls.txt"}, {"/h/calls", -1, ""},
        {"/h/calls", 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallHistoryMainForm::exportFileName(c.path, c.filter), c.expected) << c.path.toStdString();
    const QString name = QFileInfo(CallHistoryMainForm::defaultExportPath()).fileName();
    // The default name is "call_histories-" followed by 14 digits.
    EXPECT_TRUE(QRegularExpression("^call_histories-\\d{14}$").match(name).hasMatch()) << name.toStdString();
    // The default export path is in the user's home folder.
    EXPECT_EQ(QFileInfo(CallHistoryMainForm::defaultExportPath()).path(), QDir::homePath());
}

TEST_F(CallPage, ExportWritesTheChosenFormatAndConfirmsAReplacedFile) {
    auto p = page(localNode);
    const QString base = dir.filePath("out");
    struct Case {
        const char* name;
        QString answer;
        int filter;
        QString written;
        bool csv;
    } cases[] = {
        {"CSV filter adds .csv", base, 1, base + ".csv", true},
        {"a .txt name stays text under the CSV filter", base + "-b.txt", 1, base + "-b.txt", false},
        {"another suffix is kept and written as text", base + ".log", 1, base + ".log", false},
    };
    // Listed in the same order as the filter index used by exportFileName.
    const QStringList filters = {"Text Files(*.txt)", "CSV Files(*.csv)"};
    for (const Case& c : cases) {
        // The save dialog is answered with this path and this filter text, as if the user had
        // picked them.
        prompts.fileAnswers = {{c.answer, filters[c.filter]}};
        p->runAction("miToolbarExport");
        QFile f(c.written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains("555-0102")) << c.name;
        // A comma appears only in CSV output, so it tells the two formats apart.
        EXPECT_EQ(bytes.contains(","), c.csv) << c.name;
    }
    ASSERT_FALSE(prompts.fileRequests.isEmpty());
    // The dialog is offered both filters in one string, separated by Qt's ";;".
    EXPECT_EQ(prompts.fileRequests[0].filter, "Text Files(*.txt);;CSV Files(*.csv)");

    // "out" confirmed, "out.csv" exists: asked first, a No keeps it.
    QFile::resize(base + ".csv", 0);
    // out.csv was emptied just before this, so a replaced file would not be empty; a size of 0
    // afterwards shows that the No answer kept it.
    boxes.shown.clear();
    boxes.answers = {QMessageBox::No};
    prompts.fileAnswers = {{base, filters[1]}};
    p->runAction("miToolbarExport");
    ASSERT_FALSE(boxes.shown.isEmpty());
    // The question names only the file, not its folder.
    EXPECT_EQ(boxes.shown[0].text, "out.csv already exists. Replace it?");
    EXPECT_EQ(QFileInfo(base + ".csv").size(), 0);
}

TEST_F(CallPage, ActionsAndMenusPerSource) {
    AndroidDevice stored;
    stored.virtualFolder = dir.filePath("stored-android");
    stored.model = "Pixel";
    auto* androidNode = tree.addAndroidDeviceNode(stored);
    IOSDevice iphone;
    iphone.offlineFolder = dir.filePath("stored-ios");
    auto* iosNode = tree.addIOSDeviceNode(iphone);
    struct Case {
        const char* name;
        AbsTreeItemModel::_ItemNode* source;
        QStringList toolbar, menu;  // "icon|text|slot|enabled"
    } cases[] = {
        {"Android",
         androidNode,
         {":res/save-to-database.png|Backup Call history|miToolbarBackup|1",
          ":res/a2i.png|Transfer Call history from Android to iPhone|miToolbarA2I|0",
          ":res/mi_export-sms.png|Extract Call history|miToolbarExport|1"},
         {":res/save-to-database.png|Backup selected Call history|miBackup|1",
          ":res/a2i.png|Transfer selected Call history from Android to iPhone|miA2I|0",
          ":res/mi_export-sms.png|Extract selected Call history|miExport|1"}},
        {"local database",
         localNode,
         {"|Export Call History to iTunes Backup|miAll2Itunes|1",
          ":res/db2i.png|Transfer Call history from Database to iPhone|miToolbarDB2I|0",
          ":res/mi_export-sms.png|Extract Call history|miToolbarExport|1",
          ":res/shell/mi_delete.png|Delete Call history|miToolbarDelete|1"},
         {"|Export Call History to iTunes Backup|mi2Itunes|1",
          ":res/db2i.png|Transfer selected Call history from Database to iPhone|miDB2I|0",
          ":res/mi_export-sms.png|Extract selected Call history|miExport|1",
          ":res/shell/mi_delete.png|Delete selected Call history|miDelete|1"}},
        {"stored iPhone", iosNode, {}, {}},
    };
    // Turns each entry into the same "icon|text|slot|enabled" form as the table; the second arg
    // call adds the enabled flag as 0 or 1.
    auto entries = [](const QList<PageAction>& list) {
        QStringList out;
        for (const PageAction& a : list)
            out.append(QStringLiteral("%1|%2|%3|%4")
                           .arg(QString::fromLatin1(a.icon), a.text, QString::fromLatin1(a.name))
                           .arg(int(a.enabled)));
        return out;
    };
    for (const Case& c : cases) {
        // Both stores are written again before each case, so each device page has one call to
        // select.
        fillCalls(stored.virtualFolder, {call("555-0101", 1000, 4)});
        fillCalls(iphone.offlineFolder, {call("555-0101", 1000, 4)});
        auto p = page(c.source);
        // The transfer entries are 0, disabled, because no connected iPhone is in the tree yet.
        EXPECT_EQ(entries(p->entries(Place::Toolbar)), c.toolbar) << c.name;
        EXPECT_EQ(entries(p->entries(Place::RowMenu)), c.menu) << c.name;
        const QList<QAction*> actions = p->toolbarActions();
        ASSERT_EQ(actions.size(), c.toolbar.size()) << c.name;
        for (int i = 0; i < actions.size(); ++i) {
            // Each tool-bar action's object name is the slot field, the third '|' section of its
            // table entry.
            EXPECT_EQ(actions[i]->objectName(), c.toolbar[i].section('|', 2, 2)) << c.name;
            // Every action is a child of the page, so it is freed with the page.
            EXPECT_EQ(actions[i]->parent(), p.get()) << c.name;
        }
        prompts.menus.clear();
        p->contextMenu();
        // With no selected row the page opens no menu, whatever the source.
        EXPECT_TRUE(prompts.menus.isEmpty()) << c.name << ": no menu without a selection";
        p->listCalls->selectionModel()->select(p->model.index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        p->contextMenu();
        // With a row selected, Android and the local database open one menu; the stored iPhone,
        // which has no menu entries, opens none.
        EXPECT_EQ(prompts.menus.size(), c.menu.isEmpty() ? 0 : 1) << c.name;
    }

    // A connected iPhone in the tree enables the transfers.
    IOSDevice online;
    // With device set, this node is a connected iPhone, so the second entry of each list, the
    // transfer, becomes enabled.
    online.device = online.uniqueDeviceId = "0000c0ffee";
    tree.addIOSDeviceNode(online);
    auto p = page(localNode);
    EXPECT_TRUE(p->entries(Place::Toolbar)[1].enabled);
    EXPECT_TRUE(p->entries(Place::RowMenu)[1].enabled);
}

}  // namespace
