// The file system page on a stored device folder, an iPhone through the fake
// file service and a phone through the simulated companion app: the tree,
// permissions, export, import with its refresh, deletion and its failures.
#include "ui/pim/FileSysMainForm.h"

#include "../contacts/ContactTestSupport.h"
#include "AfcFixture.h"
#include "CancelAtStep.h"
#include "FakeAfcService.h"
#include "FakeInstallationProxyService.h"
#include "MessageBoxRecorder.h"
#include "PhoneStorage.h"
#include "PromptScript.h"
#include "SimFileServices.h"
#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MyTreeView.h"
#include "tests/shell/StallCancel.h"
#include "ui/pagebase/MultiSelFileDialog.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using phonestorage::readFile;
using phonestorage::writeFile;

// AddGlobalTestEnvironment hands the environment to gtest, which sets it up before the first test
// of the binary. Keeping the returned pointer in a namespace-scope constant makes the registration
// run during static initialisation, before main starts the tests.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// Turns the page's action entries into their names, in the page's order, so one expectation can
// compare a whole tool bar or row menu with a literal list.
QStringList entrySlots(const QList<PageAction>& entries) {
    QStringList list;
    for (const PageAction& a : entries)
        list << QString::fromLatin1(a.name);
    return list;
}

// "name size" of every row, depth first, indented by level.
QStringList rows(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& indent = {}) {
    QStringList list;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        // Each line joins the column 0 text and the Size column text with "|". Folders have no
        // size text, so a folder line ends in the bar ("DCIM|"), while a 1025-byte file one level
        // down reads " big.bin|2 KB".
        list << indent + i.data().toString() + "|" + model.index(r, ItemModelFileSys::Size, parent).data().toString();
        // The recursion asks the model for rowCount, so it sees only rows already present. A
        // folder the page has not listed yet adds just its own line, which is why tests expand or
        // select before comparing.
        list += rows(model, i, indent + " ");
    }
    return list;
}

// Depth-first search that checks a row before its children and returns the first row whose column
// 0 text equals the name, or an invalid index when none does. Like rows, it cannot reach files
// inside a folder that has not been listed.
QModelIndex find(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = {}) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        if (i.data().toString() == name)
            return i;
        if (const QModelIndex below = find(model, name, i); below.isValid())
            return below;
    }
    return {};
}

// With add false the selection is replaced; with add true the row joins it; the Rows flag takes
// every column. The current index then moves with NoUpdate, so it names the same row without
// disturbing the selection. Selecting a folder is what makes the page list it in the tests below.
void select(FileSysMainForm& p, const QModelIndex& index, bool add = false) {
    p.treeFiles->selectionModel()->select(
        index, (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
    p.treeFiles->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// A device action cancelled while its peer stalled, as the stall helper
// checks it, that showed no error.
void expectCancelledDuringStall(const stallcancel::Outcome& out, const MessageBoxRecorder& boxes,
                                const std::function<bool()>& clientLeft) {
    // Runs the shared cancel checks first, then also fails on any critical message box; warning or
    // information boxes recorded during the stall are still allowed.
    stallcancel::expectPageCancelledDuringStall(out, clientLeft);
    for (const auto& box : boxes.shown)
        EXPECT_NE(box.icon, QMessageBox::Critical) << box.text.toStdString();
}

// Stores one folder tree on disk and registers it twice: as a stored Android device through
// virtualFolder and as a stored iPhone through offlineFolder. Both pages therefore read the same
// files under phone/file-sys.
class StoredFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid() && target.isValid());
        const QString fs = dir.filePath("phone/file-sys");
        ASSERT_TRUE(writeFile(fs + "/DCIM/empty.txt", ""));
        ASSERT_TRUE(writeFile(fs + "/DCIM/one.txt", "1"));
        // 1025 bytes is one byte past a kilobyte, so the tree must show 2 KB for it, while the
        // 1-byte one.txt shows 1 KB and empty.txt 0 KB.
        ASSERT_TRUE(writeFile(fs + "/DCIM/sub/big.bin", QByteArray(1025, 'b')));
        ASSERT_TRUE(writeFile(fs + "/b.txt", "b"));
        // Written outside file-sys so that the link made below points out of the stored folder;
        // its content must never reach an export.
        ASSERT_TRUE(writeFile(dir.filePath("secret.txt"), "outside"));
        // A loop and a link out of the stored folder are neither shown nor copied.
        ASSERT_TRUE(QFile::link(fs, fs + "/DCIM/loop"));
        ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), fs + "/secret"));
        AndroidDevice phone;
        phone.virtualFolder = dir.filePath("phone");
        phone.uid = "stored";
        androidNode = tree.addAndroidDeviceNode(phone);
        IOSDevice iphone;
        // The iPhone gets the same phone folder as the Android device, yet the actions test shows
        // its page offers nothing on the tool bar over these same files.
        iphone.offlineFolder = dir.filePath("phone");
        iphone.uniqueDeviceId = "stored-ios";
        iosNode = tree.addIOSDeviceNode(iphone);
    }
    // dir holds the stored device folder and target receives exports; SetUp asserts both temporary
    // directories were created before writing anything.
    QTemporaryDir dir, target;
    ItemModelMain tree;
    // Declared after tree, so member initialisation order has tree constructed before its address
    // is taken here.
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* androidNode = nullptr;
    AbsTreeItemModel::_ItemNode* iosNode = nullptr;
    // Records each message box instead of showing it, and answers confirmations from its answers
    // list.
    MessageBoxRecorder boxes;
    // Answers file and dialog questions from a script. With no file answer queued, a folder
    // question counts as cancelled, as the first export below relies on.
    PromptScript prompts;
};

TEST_F(StoredFiles, TreeIsReadWholeWithoutLinksAndSizesRoundUp) {
    FileSysMainForm p(sources.of(androidNode));
    p.resize(900, 400);
    // Sizes round up to whole kilobytes and folders show none. Neither the loop link nor the link
    // to secret.txt gets a row, so exactly six rows come back.
    p.treeFiles->expandAll();
    contacttest::grab(&p, "filesys-stored.png");
    // QDir's name order: upper case first.
    EXPECT_EQ(rows(p.model), (QStringList{"DCIM|", " empty.txt|0 KB", " one.txt|1 KB", " sub|", "  big.bin|2 KB",
                                          "b.txt|1 KB"}));
}

TEST_F(StoredFiles, ActionsPerSourceAndExportCopiesAFolderWithItsSelectedFileOnce) {
    FileSysMainForm ios(sources.of(iosNode));
    EXPECT_TRUE(ios.entries(Place::Toolbar).isEmpty());  // no device to import into or delete from
    // Both actions are run anyway through runAction and must return without a message box, since
    // the stored iPhone offers neither.
    ios.runAction("miDelete");
    ios.runAction("miImport");
    EXPECT_TRUE(boxes.shown.isEmpty());

    FileSysMainForm p(sources.of(androidNode));
    // A stored Android device offers export only, on both the tool bar and the row menu.
    EXPECT_EQ(entrySlots(p.entries(Place::Toolbar)), QStringList{"miToolbarExport"});
    EXPECT_EQ(entrySlots(p.entries(Place::RowMenu)), QStringList{"miExport"});
    select(p, find(p.model, "DCIM"));
    select(p, find(p.model, "one.txt"), true);
    // one.txt lies inside the selected DCIM, so adding it still leaves a single selected item; the
    // folder already covers the file.
    ASSERT_EQ(p.selectedItems().size(), 1);

    p.runAction("miExport");  // cancelled folder question
    EXPECT_TRUE(boxes.shown.isEmpty());
    prompts.fileAnswers = {{target.filePath("out"), {}}};
    p.runAction("miExport");
    // Only DCIM arrives, with its three entries; the loop link inside DCIM is not copied.
    EXPECT_EQ(QDir(target.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"DCIM"});
    EXPECT_EQ(QDir(target.filePath("out/DCIM")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"empty.txt", "one.txt", "sub"}));
    EXPECT_EQ(readFile(target.filePath("out/DCIM/sub/big.bin")).size(), 1025);
    ASSERT_EQ(boxes.shown.size(), 1);
    // Three files: empty.txt, one.txt counted once although selected twice, and sub/big.bin; the
    // folder sub itself is not counted.
    EXPECT_EQ(boxes.shown[0].text, "Successfully extracted 3 files.");

    // Nothing selected: the tool bar exports every top-level item.
    p.treeFiles->clearSelection();
    prompts.fileAnswers = {{target.filePath("all"), {}}};
    p.runAction("miToolbarExport");
    // QDir(path) sorts names ignoring case by default, so b.txt comes before DCIM here, while the
    // page's own tree lists DCIM first.
    EXPECT_EQ(QDir(target.filePath("all")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"b.txt", "DCIM"}));
}

// Adds to the fake device an installation proxy listing two apps, plus media files under root().
// It also adds a Documents folder under tmp's container, which the page shows inside the notes
// app. Finally it registers the iPhone by kUdid.
class IOSFiles : public AfcFixture {
protected:
    void SetUp() override {
        AfcFixture::SetUp();
        // Each time the backend asks for this service, the factory builds a fresh fake primed with
        // one reply: kApp as notes and com.example.b as Books, ending with Complete.
        backend->addService(QString::fromLatin1(FakeInstallationProxyService::kName), [](const QString&) {
            return std::make_unique<FakeInstallationProxyService>(QList<QByteArray>{
                FakeInstallationProxyService::reply({{kApp, "notes"}, {"com.example.b", "Books"}}, "Complete")});
        });
        ASSERT_TRUE(writeFile(root() + "/DCIM/a.jpg", "a"));
        ASSERT_TRUE(writeFile(root() + "/Downloads/d.txt", "d"));
        ASSERT_TRUE(writeFile(tmp.filePath("container/Documents/n.txt"), "n"));
        IOSDevice d;
        d.device = kUdid;
        d.uniqueDeviceId = kUdid;
        node = tree.addIOSDeviceNode(d);
        ASSERT_TRUE(local.isValid());
    }
    // Swaps the AFC factory. When fail is true it returns nullptr, so starting the file connection
    // fails; otherwise it builds a fake over the same device state and media root. The values are
    // captured by copy, so the factory does not refer back to the fixture object.
    void afcFails(bool fail) {
        auto device = afc;
        const QString media = root();
        backend->addService(QString::fromLatin1(FakeAfcService::kName),
                            [device, media, fail](const QString&) -> std::unique_ptr<FakeService> {
                                if (fail)
                                    return nullptr;
                                return std::make_unique<FakeAfcService>(device, media);
                            });
    }

    // Local folder that receives exports and holds the files to import.
    QTemporaryDir local;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(IOSFiles, ApplicationsAndMediaWithTheirPermissions) {
    // Before any folder is selected only two levels exist: the app list under Applications and the
    // media folders under Media.
    FileSysMainForm p(sources.of(node));
    p.resize(900, 400);
    p.treeFiles->expandAll();
    contacttest::grab(&p, "filesys-iphone.png");
    EXPECT_EQ(rows(p.model), (QStringList{"Applications|", " Books|", " notes|", "Media|", " DCIM|", " Downloads|"}));
    // A connected iPhone offers import and delete on the tool bar, unlike the stored one.
    EXPECT_EQ(entrySlots(p.entries(Place::Toolbar)), (QStringList{"miImport", "miDelete"}));

    // An app container lists its own "/"; Media afterwards opens the media area again.
    select(p, find(p.model, "notes"));
    // Selecting the notes container lists its root, which holds Documents.
    EXPECT_TRUE(find(p.model, "Documents").isValid());
    select(p, find(p.model, "DCIM"));
    // The media listing follows the container's listing without mixing the two roots.
    EXPECT_TRUE(find(p.model, "a.jpg").isValid());
    // Selecting again adds no second copy.
    select(p, find(p.model, "Documents"));
    select(p, find(p.model, "DCIM"));
    // After visiting Documents and returning, DCIM must still hold one row: listing an
    // already-listed folder does not append a.jpg again.
    EXPECT_EQ(p.model.rowCount(find(p.model, "DCIM")), 1);

    // One refusal per case: the rows to select, the entry point to call and the single warning it
    // must show.
    struct Case {
        const char* name;
        QStringList selection;
        const char* slot;
        QString warning;
    };
    const QList<Case> cases = {
        {"export applications", {"Applications"}, "dbClicked",
         "Can't export files from folder Applications. Please choose a subfolder to try again."},
        {"export across containers", {"Documents", "DCIM"}, "miExport", "The file DCIM can't be extracted together."},
        {"delete media", {"Downloads", "Media"}, "miDelete", "Can't delete file Media."},
        {"delete container", {"notes"}, "miDelete", "Can't delete file notes."},
        {"delete nothing", {}, "miDelete", "Found no file to delete."},
        {"import into applications", {"Applications"}, "miImport",
         "You can't import files into file directory Applications."},
        {"import into container", {"notes"}, "miImport", "You can't import files into file directory notes."},
        {"import onto a file", {"a.jpg"}, "miImport", "Please select a target directory on device."},
    };
    // Every case must end in exactly one box and no file question, so each refusal happens before
    // the page asks where to export or what to import.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the current index as well keeps the previous case's rows out of this one;
        // "delete nothing" needs both the selection and the current row empty.
        p.treeFiles->clearSelection();
        p.treeFiles->setCurrentIndex({});
        for (const QString& name : c.selection)
            select(p, find(p.model, name), true);
        boxes.shown.clear();
        prompts.fileRequests.clear();
        // dbClicked is called directly with the first selected row; the other entry points go
        // through runAction.
        if (QByteArray(c.slot) == "dbClicked")
            p.dbClicked(find(p.model, c.selection.first()));
        else if (QByteArray(c.slot) == "miExport")
            p.runAction("miExport");
        else
            p.runAction(c.slot);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].text, c.warning);
        EXPECT_TRUE(prompts.fileRequests.isEmpty());
    }
    // None of the refused deletes reached the device.
    EXPECT_TRUE(QFileInfo::exists(root() + "/Downloads/d.txt"));
}

TEST_F(IOSFiles, ExportImportAndDelete) {
    FileSysMainForm p(sources.of(node));
    // Double-click exports a media folder with its content.
    prompts.fileAnswers = {{local.filePath("out"), {}}};
    // With local/out as the answer, the double-click exports Downloads as a folder, so its file
    // lands at out/Downloads/d.txt.
    p.dbClicked(find(p.model, "Downloads"));
    EXPECT_EQ(readFile(local.filePath("out/Downloads/d.txt")), "d");

    // Import into a media folder: the folder is listed again, once.
    ASSERT_TRUE(writeFile(local.filePath("in/new.txt"), "new"));
    const QModelIndex downloads = find(p.model, "Downloads");
    select(p, downloads);
    // The import dialog is answered by pointing it at in and selecting new.txt; returning 1
    // accepts it.
    prompts.answer("MultiSelFileDialog", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).setDirectory(local.filePath("in"));
        static_cast<QFileDialog&>(d).selectFile(local.filePath("in/new.txt"));
        return 1;
    });
    p.runAction("miImport");
    EXPECT_EQ(readFile(root() + "/Downloads/new.txt"), "new");
    // After the import each file appears once, so the refresh replaces the folder's rows instead
    // of adding to them.
    EXPECT_EQ(rows(p.model, find(p.model, "Downloads")), (QStringList{"d.txt|1 KB", "new.txt|1 KB"}));

    // A cancelled question deletes nothing; a confirmed one removes the row.
    select(p, find(p.model, "new.txt"));
    // The first delete's confirmation is answered No; the second, with no answer left, goes ahead.
    boxes.answers = {QMessageBox::No};
    p.runAction("miDelete");
    EXPECT_TRUE(QFileInfo::exists(root() + "/Downloads/new.txt"));
    boxes.shown.clear();
    p.runAction("miDelete");
    EXPECT_FALSE(QFileInfo::exists(root() + "/Downloads/new.txt"));
    EXPECT_FALSE(find(p.model, "new.txt").isValid());
    EXPECT_EQ(boxes.shown.last().text, "Successfully deleted files.");

    // A removal the device refuses (the file went meanwhile) is reported by
    // name and the row stays.
    select(p, find(p.model, "d.txt"));
    // The file is removed behind the page's back, so the device refuses to delete a path that no
    // longer exists.
    QFile::remove(root() + "/Downloads/d.txt");
    boxes.shown.clear();
    p.runAction("miDelete");
    ASSERT_FALSE(boxes.shown.isEmpty());
    // A refused delete gives a list of names after <br> instead of the success message, and the
    // row is kept because nothing was deleted.
    EXPECT_EQ(boxes.shown.last().text, "These files could not be deleted:<br>d.txt");
    EXPECT_TRUE(find(p.model, "d.txt").isValid());
}

// A folder the device cannot read fails the export: nothing passes for an
// empty folder, and no success is reported.
TEST_F(IOSFiles, AnUnreadableFolderFailsTheExport) {
    FileSysMainForm p(sources.of(node));
    // Only the listing of /Downloads fails; the double-click must then report one critical box and
    // create no folder in out.
    afc->failListing(QStringLiteral("/Downloads"));
    prompts.fileAnswers = {{local.filePath("out"), {}}};
    p.dbClicked(find(p.model, "Downloads"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    // The text names the folder that could not be read.
    EXPECT_TRUE(boxes.shown[0].text.contains("read folder /Downloads failed.")) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local.filePath("out/Downloads")));
}

// The file service stops answering while the page opens, lists a folder or
// deletes one: Cancel ends each, and the tree and the device stay as they were.
TEST_F(IOSFiles, CancelWhileTheDeviceStalls) {
    // whileOpening arms the stall before the page is built. act, when set, triggers the stalled
    // request after opening; check then inspects the tree and the device.
    struct Case {
        const char* name;
        bool whileOpening;
        std::function<void(FileSysMainForm&)> act;
        std::function<void(FileSysMainForm&)> check;
    };
    const QList<Case> cases = {
        {"opening", true, {}, [](FileSysMainForm& p) { EXPECT_EQ(p.model.rowCount(find(p.model, "Media")), 0); }},
        {"listing a folder", false, [](FileSysMainForm& p) { select(p, find(p.model, "DCIM")); },
         [](FileSysMainForm& p) {
             EXPECT_EQ(p.model.rowCount(find(p.model, "DCIM")), 0);
             // The cancelled folder keeps its expander while holding no rows, so it can still be
             // listed later.
             EXPECT_TRUE(p.model.hasChildren(find(p.model, "DCIM")));
         }},
        {"deleting",
         false,
         [](FileSysMainForm& p) {
             select(p, find(p.model, "Downloads"));
             p.runAction("miDelete");
         },
         [this](FileSysMainForm& p) {
             EXPECT_TRUE(find(p.model, "Downloads").isValid());
             EXPECT_TRUE(QFileInfo::exists(root() + "/Downloads/d.txt"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stallcancel::Outcome out;
        // The scripted progress dialog cancels once this reports the fake stalling, and records
        // what happened in out.
        const auto stalled = [this] { return afc->stall.state() == FakeStall::Stalling; };
        prompts.answer("ProgressForm",
                       [&](QDialog& d) { return stallcancel::execCancellingWhenStalled(d, stalled, out); });
        boxes.shown.clear();
        // Armed during construction only in the opening case and armed around act in the others.
        // It is disarmed before the checks, so the checks and the next case do not stall.
        afc->stall.armed = c.whileOpening;
        FileSysMainForm p(sources.of(node));
        afc->stall.armed = true;
        if (c.act)
            c.act(p);
        afc->stall.armed = false;
        // True once the fake sees the page leave the stalled connection.
        expectCancelledDuringStall(out, boxes, [this] { return afc->stall.state() == FakeStall::ClientLeft; });
        c.check(p);
    }
}

// A slow iPhone: Cancel while it answers a step of the page's opening (the
// app list's session, the file service's) lets that step end and asks it
// nothing more; the dialog that comes back meanwhile says so.
TEST_F(IOSFiles, CancelDuringADeviceStepAsksNothingMore) {
    // Cancels at the first and then at the second connect step of the opening.
    for (const int session : {1, 2}) {
        SCOPED_TRACE(session);
        // Clearing the recorded calls keeps the previous round's steps out of stepsAfter.
        backend->clearCalls();
        CancelAtStep cancel(*backend, kUdid, QStringLiteral("connect"), session);
        prompts.answer("ProgressForm", [&](QDialog& d) {
            // The dialog is watched so the cancel lands at the chosen step; it then runs normally.
            cancel.watch(static_cast<ProgressForm&>(d));
            return d.exec();
        });
        FileSysMainForm p(sources.of(node));
        // On failure the message lists the steps that came after the cancel.
        EXPECT_TRUE(cancel.onlyTheStepEnded()) << cancel.stepsAfter().join(u' ').toStdString();
        EXPECT_EQ(cancel.statusShownAgain, QStringLiteral("Waiting for the iPhone to finish its current step..."));
        // Nothing was loaded and no error box appeared.
        EXPECT_EQ(p.model.rowCount(find(p.model, "Media")), 0);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

TEST_F(IOSFiles, AConnectionThatFailedToStartIsTriedAgain) {
    // With the service failing, opening shows one critical box and leaves Media empty.
    afcFails(true);
    FileSysMainForm p(sources.of(node));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(p.model.rowCount(find(p.model, "Media")), 0);
    afcFails(false);
    select(p, find(p.model, "notes"));  // another container
    // Selecting another container and then Media makes the page reach for the media connection
    // again. This time it starts, and no new box appears.
    select(p, find(p.model, "Media"));
    ASSERT_NE(p.connectionFor(QString()), nullptr);
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(p.connectionFor(QString())->isStarted());
}

// Simulated Android phone: files are written into the phone's storage under /sdcard and /Alarms,
// and the fixture's device is added to the tree.
class PhoneFiles : public phonestorage::PhoneStorageTest {
protected:
    void SetUp() override {
        PhoneStorageTest::SetUp();
        ASSERT_TRUE(writeFile(onPhone("/sdcard/a.txt"), "a"));
        ASSERT_TRUE(writeFile(onPhone("/Alarms/x.ogg"), "x"));
        node = tree.addAndroidDeviceNode(device);
    }
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(PhoneFiles, TopLevelListedSortedAndExportedWhole) {
    FileSysMainForm p(sources.of(node));
    contacttest::grab(&p, "filesys-phone.png");
    // Top-level folders come sorted, Alarms before sdcard.
    EXPECT_EQ(rows(p.model), (QStringList{"Alarms|", "sdcard|"}));
    // No top-level item may be deleted.
    for (const _FileItem* item : p.topItems())
        EXPECT_FALSE(item->canDelete);
    select(p, find(p.model, "sdcard"));
    // Selecting sdcard lists it.
    EXPECT_EQ(rows(p.model, find(p.model, "sdcard")), QStringList{"a.txt|1 KB"});
    p.treeFiles->clearSelection();
    prompts.fileAnswers = {{target.path(), {}}};
    // With nothing selected, the tool bar export copies both top-level folders with their content.
    p.runAction("miToolbarExport");
    EXPECT_EQ(readFile(local("Alarms/x.ogg")), "x");
    EXPECT_EQ(readFile(local("sdcard/a.txt")), "a");
}

// A folder not listed yet shows an expander, and opening it lists it; a
// folder found empty loses its expander.
TEST_F(PhoneFiles, UnlistedFoldersHaveAnExpanderThatListsThem) {
    ASSERT_TRUE(QDir().mkpath(onPhone("/sdcard/empty")));
    FileSysMainForm p(sources.of(node));
    const QModelIndex sdcard = find(p.model, "sdcard");
    // Before its listing, sdcard shows an expander but holds no rows.
    EXPECT_TRUE(p.model.hasChildren(sdcard));
    EXPECT_EQ(p.model.rowCount(sdcard), 0);
    p.treeFiles->expand(sdcard);
    QCoreApplication::processEvents();  // the listing follows the expansion
    EXPECT_EQ(rows(p.model, sdcard), (QStringList{"a.txt|1 KB", "empty|"}));
    const QModelIndex empty = find(p.model, "empty");
    // The new empty folder also shows an expander until listed, while a file never has one.
    EXPECT_TRUE(p.model.hasChildren(empty));
    EXPECT_FALSE(p.model.hasChildren(find(p.model, "a.txt")));
    select(p, empty);
    // Once selected and found empty, the folder loses its expander.
    EXPECT_FALSE(p.model.hasChildren(empty));
    // Each listing ran on a worker of its own, all over the page's one connection.
    EXPECT_EQ(phone->receivedLines(QStringLiteral("files")).filter("$path:").size(), 3);
    EXPECT_EQ(phone->receivedLines(QString()).filter("/files").size(), 1);
}

// The companion app holds its service back, or takes a listing request and
// never answers it, while the page opens or lists a folder: Cancel ends the
// wait and leaves the tree as it was.
TEST_F(PhoneFiles, CancelWhileThePhoneStalls) {
    // readyHeldBack delays the service's readiness by kStallMs; answered counts the listing
    // requests the stalling service answers before it goes silent.
    struct Case {
        const char* name;
        bool readyHeldBack;
        int answered;  // requests answered before the stall
    };
    const QList<Case> cases = {{"service never ready", true, 0}, {"opening", false, 0}, {"listing a folder", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the stalling service, which sets it when the client goes away; the final
        // check reads it.
        const auto left = std::make_shared<std::atomic<bool>>(false);
        phone->setService(QStringLiteral("files"), simfiles::stallingFiles(c.answered, left));
        phone->setReadyDelayMs(c.readyHeldBack ? androidtest::kStallMs : 0);
        // Counting earlier lines lets stalled see only this case's requests. With answered 1 it
        // turns true once the line count passes before + 1, i.e. when the sdcard request arrives
        // and waits unanswered.
        const qsizetype before = phone->receivedLines(QStringLiteral("files")).size();
        const auto stalled = [&] {
            // For the held-back service, the phone being busy is the stall.
            return c.readyHeldBack ? phone->busy()
                                   : phone->receivedLines(QStringLiteral("files")).size() > before + c.answered;
        };
        stallcancel::Outcome out;
        prompts.answer("ProgressForm",
                       [&](QDialog& d) { return stallcancel::execCancellingWhenStalled(d, stalled, out); });
        boxes.shown.clear();
        FileSysMainForm p(sources.of(node));
        if (c.answered > 0) {
            // In the listing case the top level was answered, so sdcard exists; its cancelled
            // listing leaves no rows but keeps the expander.
            ASSERT_TRUE(find(p.model, "sdcard").isValid());
            select(p, find(p.model, "sdcard"));
            EXPECT_EQ(p.model.rowCount(find(p.model, "sdcard")), 0);
            EXPECT_TRUE(p.model.hasChildren(find(p.model, "sdcard")));
        } else {
            // When the stall hits the opening, no top items are shown.
            EXPECT_TRUE(p.topItems().isEmpty());
        }
        if (c.readyHeldBack)
            EXPECT_TRUE(phone->busy()) << "the page waited for the app instead of for Cancel";
        expectCancelledDuringStall(out, boxes, [&] { return c.readyHeldBack || left->load(); });
    }
    // Restores the readiness delay so later tests do not wait.
    phone->setReadyDelayMs(0);
}

TEST_F(PhoneFiles, AListingFailureLeavesAnEmptyPage) {
    // The service answers the listing with an error line; the page must stay empty and show a
    // single critical box.
    phone->setService(QStringLiteral("files"), [](SimSession& s) { s.sendLine("$error:" + SimSession::field("no")); });
    FileSysMainForm p(sources.of(node));
    EXPECT_EQ(p.model.rowCount(), 0);
    EXPECT_TRUE(p.topItems().isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
}

}  // namespace
