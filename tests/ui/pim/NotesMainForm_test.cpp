// The notes page on a local database and on stored and connected iPhones:
// list and count, the note opened from a private folder, and every action.
#include "ui/pim/NotesMainForm.h"

#include "EmptyViewCheck.h"
#include "MessageBoxRecorder.h"
#include "PimTestSupport.h"
#include "PromptScript.h"
#include "SyncFixture.h"
#include "localdb/LocalNotesDb.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "gui/MyTreeView.h"
#include "ui/pagebase/LocalDbSelForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Registered with gtest, which sets it up before the first test runs.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new pimtest::EnglishCatalogue);

using Node = AbsTreeItemModel::_ItemNode;

// The summary is the first 20 characters of the content. Created and modified share one March 2014
// date, so a higher day makes a newer note.
_Note note(const QString& title, const QString& content, const QString& devId, const QString& srcId, int day) {
    _Note n(devId, srcId);
    n.title = title;
    n.summary = content.left(20);
    n.content = content;
    n.created = n.modified = QDateTime(QDate(2014, 3, day), QTime(8, 0));
    return n;
}

// Makes the folder and saves each note into its notes.db.
void fillStore(const QString& folder, const QList<_Note>& notes) {
    QDir().mkpath(folder);
    LocalNotesDb db(QDir(folder).filePath("notes.db"));
    for (const _Note& n : notes)
        db.saveNote(n);
}

// The second note carries script in its title and content to test escaping. The third's device id
// is a relative path reaching upward, so the double-click test can check that viewer files stay in
// their folder.
const QList<_Note> kNotes = {
    note("Groceries", "<p>Milk, eggs</p>", "dev1", "7", 1),
    note("<script>alert(1)</script>", "<p>x</p><script>alert(2)</script>", "dev1", "7", 2),
    note("Trip", "<b>Oslo</b>", "../../etc", "passwd", 3),
};

// Each test starts with kNotes stored under local_databases/Home and that folder added to the tree
// as a local database node.
class NotesPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        localDb = dir.filePath("local_databases/Home");
        fillStore(localDb, kNotes);
        localNode = tree.addLocalDbNode(QDir(localDb), {});
    }
    std::unique_ptr<NotesMainForm> page(Node* source) {
        return std::make_unique<NotesMainForm>(sources.of(source));
    }
    // Finds a row by note title through the item node behind each index; returns an invalid index
    // when no title matches.
    static QModelIndex row(NotesMainForm& p, const QString& title) {
        for (int r = 0; r < p.model.rowCount(); ++r)
            if (static_cast<ItemModelNotes::_NotesItemNode*>(p.model.index(r, 0).internalPointer())->note.title == title)
                return p.model.index(r, 0);
        return {};
    }
    // Replaces the selection with the named rows; an empty list leaves nothing selected, which the
    // export and delete tests use to mean every note.
    static void select(NotesMainForm& p, const QStringList& names) {
        p.listNotes->clearSelection();
        for (const QString& n : names)
            p.listNotes->selectionModel()->select(row(p, n), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Opens the store afresh on each call, so it counts what the page actually wrote.
    qint64 stored() { return LocalNotesDb(QDir(localDb).filePath("notes.db")).count(); }

    QTemporaryDir dir;
    QString localDb;
    ItemModelMain tree;
    PageSources sources{&tree};
    Node* localNode = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(NotesPage, ListsNewestFirstWithCountAndColumnWidths) {
    auto p = page(localNode);
    EXPECT_EQ(p->lbCount->text(), "Total:3");
    // Trip, dated day 3, is the newest and comes first.
    EXPECT_EQ(row(*p, "Trip").row(), 0);
    p->resize(881, 640);
    // Shown and with events processed, so the header gets its layout before widths are read.
    p->show();
    QCoreApplication::processEvents();
    // With w = 858 the expected widths are 171, 171 and 514, since int drops the .6 of 171.6 and
    // the .8 of 514.8.
    const int w = 881 - 23;
    QHeaderView* h = p->listNotes->header();
    EXPECT_EQ((QList<int>{h->sectionSize(0), h->sectionSize(1), h->sectionSize(2)}),
              (QList<int>{int(w * 0.2), int(w * 0.2), int(w * 0.6)}));
    p->listNotes->setCurrentIndex(row(*p, "Groceries"));
    pimtest::grab(p.get(), "notes-local.png");
}

TEST_F(NotesPage, AnEmptyStoreSaysSoInTheList) {
    const QString empty = dir.filePath("local_databases/Empty");
    fillStore(empty, {});
    auto p = page(tree.addLocalDbNode(QDir(empty), {}));
    EXPECT_EQ(p->lbCount->text(), "Total:0");
    p->resize(881, 640);
    p->show();
    QCoreApplication::processEvents();
    // An empty list shows its empty-view text.
    EXPECT_TRUE(showsEmptyViewText(*p->listNotes));
    pimtest::grab(p.get(), "notes-empty.png");
}

TEST_F(NotesPage, DoubleClickWritesEachNoteToItsOwnFileInAPrivateFolder) {
    auto p = page(localNode);
    pimtest::RecordingOpener opener;
    // Groceries is opened twice, so four opens cover three notes.
    for (const char* t : {"Groceries", "<script>alert(1)</script>", "Trip", "Groceries"})
        p->noteDoubleClicked(row(*p, t));
    ASSERT_EQ(opener.opened.size(), 4);
    const QString folder = NotesMainForm::viewerFolder();
    // The viewer folder is not the system temp folder and grants no group or other permissions.
    EXPECT_NE(QDir(folder).canonicalPath(), QDir::temp().canonicalPath());
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QStringList files;
    for (const QUrl& url : opener.opened) {
        const QFileInfo file(url.toLocalFile());
        EXPECT_EQ(file.absolutePath(), QDir(folder).absolutePath()) << file.filePath().toStdString();
        files << file.fileName();
    }
    files.removeDuplicates();
    // Four names left after removeDuplicates means even the repeated Groceries got a file of its
    // own.
    EXPECT_EQ(files.size(), 4) << "equal ids, or the same note twice, never share a file";

    // opened[1] is the script-titled note: its title is escaped, scripts are forbidden by the
    // content policy, and the note's HTML body is kept.
    QFile script(opener.opened[1].toLocalFile());
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(script.readAll());
    EXPECT_TRUE(html.contains("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
    EXPECT_TRUE(html.contains("script-src 'none'"));
    EXPECT_TRUE(html.contains("<p>x</p>")) << "the note's own HTML is kept";
}

TEST_F(NotesPage, DeleteSelectedAllAndAFailingStore) {
    auto p = page(localNode);
    select(*p, {"Groceries"});
    p->runAction("miDelete");
    EXPECT_EQ(boxes.shown.last().text, "Successfully deleted Notes.");
    // Deleting one selected note reports success and the count drops to 2.
    EXPECT_EQ(p->lbCount->text(), "Total:2");
    {
        // The scoped block closes this connection before the page deletes again; the trigger
        // aborts any delete of the Trip row.
        Sqlite3DB db;
        db.openThrow(QDir(localDb).filePath("notes.db"), Sqlite3DB::ReadWrite);
        QString error;
        ASSERT_EQ(db.exec("CREATE TRIGGER refuse BEFORE DELETE ON notes WHEN old.title = 'Trip' "
                          "BEGIN SELECT RAISE(ABORT, 'store refused'); END",
                          error),
                  0);
    }
    select(*p, {"<script>alert(1)</script>", "Trip"});
    boxes.shown.clear();
    p->runAction("miToolbarDelete");
    ASSERT_EQ(boxes.shown.size(), 2);
    // Two boxes, the second carrying the store's error text; a count still of 2 means the script
    // note's delete was undone together with Trip's.
    EXPECT_TRUE(boxes.shown[1].text.contains("store refused"));
    EXPECT_EQ(stored(), 2) << "rolled back whole";

    p->listNotes->clearSelection();
    // With nothing selected, the tool bar delete removes every note.
    p->runAction("miToolbarDelete");
    EXPECT_EQ(boxes.shown.last().text, "Successfully deleted all Notes.");
    EXPECT_EQ(p->lbCount->text(), "Total:0");
}

TEST_F(NotesPage, ExportTakesTheSelectionOrEveryNote) {
    auto p = page(localNode);
    struct Case {
        const char* name;
        QStringList selected;
        int files;
    } cases[] = {{"no selection", {}, 3}, {"one row", {"Trip"}, 1}};
    for (const Case& c : cases) {
        select(*p, c.selected);
        const QString out = dir.filePath(c.name);
        prompts.fileAnswers = {{out, ""}};
        p->runAction("miToolbarExport");
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), c.files) << c.name;
    }
    // The first folder question suggests a folder whose name starts with notes-.
    EXPECT_TRUE(QFileInfo(prompts.fileRequests[0].dir).fileName().startsWith("notes-"));
}

TEST_F(NotesPage, BackupReportsItsFolderOnlyOnSuccess) {
    auto p = page(localNode);
    const QString target = dir.filePath("local_databases/Kept");
    // cancel starts true, so the first backup is cancelled and emits nothing; the second is
    // expected to finish and report the target folder's name.
    bool cancel = true;
    QStringList seen;
    prompts.answer("LocalDbSelForm", [&](QDialog& d) {
        static_cast<LocalDbSelForm&>(d).dbDir = QDir(target);
        QDir().mkpath(target);
        return 1;
    });
    prompts.answer("ProgressForm", [&](QDialog& d) { return pimtest::runProgress(d, cancel, seen); });
    QSignalSpy finished(p.get(), &NotesMainForm::backupFinished);
    p->runAction("miToolbarBackup");
    EXPECT_EQ(finished.size(), 0);
    p->runAction("miToolbarBackup");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), "Kept");
    // The backup store holds all three notes.
    EXPECT_EQ(LocalNotesDb(QDir(target).filePath("notes.db")).count(), 3);
}

TEST_F(NotesPage, AStoredIPhoneIsAViewer) {
    IOSDevice kept;
    kept.offlineFolder = dir.filePath("stored-ios");
    fillStore(kept.offlineFolder, kNotes);
    auto p = page(tree.addIOSDeviceNode(kept));
    EXPECT_EQ(p->lbCount->text(), "Total:3");
    // The stored iPhone page only shows notes: no actions, no viewer opened on double-click and no
    // tip.
    EXPECT_TRUE(p->toolbarActions().isEmpty());
    EXPECT_TRUE(p->entries(Place::RowMenu).isEmpty());
    pimtest::RecordingOpener opener;
    p->noteDoubleClicked(row(*p, "Trip"));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty()) << "no tip for a stored device";

    auto local = page(localNode);
    const QList<PageAction> entries = local->entries(Place::Toolbar);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ((QStringList{entries[0].name, entries[1].name, entries[2].name}),
              (QStringList{"miToolbarDB2I", "miToolbarExport", "miToolbarDelete"}));
    // With only a stored iPhone in the tree, the transfer entry is listed but disabled.
    EXPECT_FALSE(entries[0].enabled) << "a stored iPhone is no transfer target";
    EXPECT_EQ(entries[1].text, "Extract Notes");
    const QList<PageAction> menu = local->entries(Place::RowMenu);
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ((QStringList{menu[0].text, menu[1].text, menu[2].text}),
              (QStringList{"Transfer selected Notes from Database to iPhone", "Extract Notes", "Delete selected Notes"}));
}

// Connected iPhone fixture. record points at the device record kept in the tree node, whose cache
// folder the transfer test reads. Every progress dialog is run by the helper with cancel and seen.
class IPhoneNotes : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        play({});
        device.deviceName = "Ann's iPhone";
        node = tree.addIOSDeviceNode(device);
        record = &static_cast<_IOSDeviceItemNode*>(node)->device;
        prompts.answer("ProgressForm", [this](QDialog& d) { return pimtest::runProgress(d, cancel, seen); });
    }
    ItemModelMain tree;
    PageSources sources{&tree};
    Node* node = nullptr;
    IOSDevice* record = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    QStringList seen;
    bool cancel = false;
};

TEST_F(IPhoneNotes, TipAndLoadUntilOneLoadSucceeded) {
    cancel = true;
    // A temporary page whose load is cancelled; the second page then loads, and the third, after
    // that successful load, does not load again, giving two progress runs and two tips.
    NotesMainForm(sources.of(node));
    NotesMainForm second(sources.of(node));
    EXPECT_TRUE(sources.session(node)->lastLoad(NodeNotes).isValid());
    NotesMainForm third(sources.of(node));
    EXPECT_EQ(seen.size(), 2);
    ASSERT_EQ(boxes.shown.size(), 2) << "the tip comes with each load";
    EXPECT_TRUE(boxes.shown[0].text.contains("Turn off notes Sync"));
    // The third page shows a count of zero and no tool bar actions.
    EXPECT_EQ(third.lbCount->text(), "Total:0");
    EXPECT_TRUE(third.toolbarActions().isEmpty());
}

TEST_F(IPhoneNotes, TransferRestoresOnlyAfterTheIPhonesOwnLoad) {
    QTemporaryDir local;
    fillStore(local.filePath("Home"), kNotes);
    NotesMainForm p(sources.of(tree.addLocalDbNode(QDir(local.filePath("Home")), {})));
    // With a connected iPhone in the tree, the transfer entry is enabled.
    EXPECT_TRUE(p.entries(Place::Toolbar)[0].enabled);
    prompts.answer("DataSourceSelForm", [](QDialog&) { return int(QDialog::Accepted); });
    cancel = true;
    // Cancelled while reading the iPhone's notes, the transfer sends no changes.
    p.runAction("miToolbarDB2I");
    EXPECT_EQ(seen, QStringList{"Reading the iPhone's notes..."});
    EXPECT_EQ(sync->receivedNames().count("SDMessageProcessChanges"), 0);
    seen.clear();
    // The next run reads again and then transfers; afterwards the device's cache store holds all
    // three notes.
    p.runAction("miToolbarDB2I");
    EXPECT_EQ(seen, (QStringList{"Reading the iPhone's notes...", "Transferring Notes to iPhone..."}));
    EXPECT_GT(sync->receivedNames().count("SDMessageProcessChanges"), 0);
    EXPECT_EQ(LocalNotesDb(record->cacheDir().filePath("notes.db")).count(), 3);
}

}  // namespace
