// The voice memos page: a stored device's backup file under its hashed name,
// an iPhone's database copied at each visit through the fake file service,
// and the missing-database error shown once.
#include "ui/media/RecordingMainForm.h"

#include "ContactTestSupport.h"
#include "IPhonePageTest.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "ios/device/IOSDevice.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"

#include <QHeaderView>
#include <QLabel>

namespace {

// gtest owns the environment and sets it up before any test runs, so the texts compared below
// ("Total:2", the load error) are the English ones.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// Builds a recordings database at path, making its folders first. rows is pasted as raw SQL after
// "values", e.g. "(1, 0, 5, '/var/.../one.m4a')" gives Z_PK 1, ZDATE 0, ZDURATION 5 and that
// ZPATH. The ASSERT only leaves this helper, not the calling test.
void recordingsDb(const QString& path, const QString& rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    QString error;
    ASSERT_EQ(db.exec("create table ZRECORDING(Z_PK integer primary key, ZDATE timestamp, ZDURATION float, ZPATH text);"
                      "insert into ZRECORDING values " + rows + ";",
                      error),
              0)
        << error.toStdString();
}

// One "name|duration" string per row, taken from columns 0 and 2 in model order.
QStringList names(const RecordingMainForm& p) {
    QStringList list;
    for (int r = 0; r < p.model.rowCount(); ++r)
        list << p.model.index(r, 0).data().toString() + "|" + p.model.index(r, 2).data().toString();
    return list;
}

class Recordings : public IPhonePageTest {};

TEST_F(Recordings, AStoredDeviceReadsItsBackupFileUnderTheHashedName) {
    // The page looks for the stored backup file under this fixed name inside the device's offline
    // folder.
    EXPECT_EQ(RecordingMainForm::storedDatabaseName(), "303e04f2a5b473c5ca2127d65365db4c3e055c05");
    const QString stored = tmp.filePath("stored");
    // a has ZDATE 0 and 12.7 s; b has ZDATE 100 and 3 s.
    recordingsDb(stored + "/" + RecordingMainForm::storedDatabaseName(),
                 "(1, 0, 12.7, '/var/mobile/Media/Recordings/a.m4a'), (2, 100, 3, '/var/mobile/Media/Recordings/b.m4a')");
    IOSDevice d;
    d.offlineFolder = stored;
    d.uniqueDeviceId = "stored";
    RecordingMainForm p(tree.addIOSDeviceNode(d), tree.devicesRoot);
    p.resize(523, 300);
    p.show();
    contacttest::grab(&p, "recordings-stored.png");
    // b comes first: the later date is listed first. 12.7 s is shown as "12 s", so the fraction is
    // dropped, not rounded.
    EXPECT_EQ(names(p), (QStringList{"b.m4a|3 s", "a.m4a|12 s"}));
    // The count label reads "Total:2" when rows exist but "Total: 0", with a space, when the page
    // is empty.
    EXPECT_EQ(p.lbCount->text(), "Total:2");
    EXPECT_EQ(p.listRecordings->header()->sectionSize(0), 200);
    EXPECT_EQ(p.listRecordings->header()->sectionSize(1), 200);
    EXPECT_EQ(p.listRecordings->header()->sectionSize(2), 100);
    // A viewer: nothing on the tool bar, no menu, a double-click asks nothing.
    EXPECT_TRUE(p.toolbarActions().isEmpty());
    // The signals are emitted directly; the recorders then prove that no menu, file request or
    // message box followed.
    emit p.listRecordings->createContextMenu();
    emit p.listRecordings->doubleClicked(p.model.index(0, 0));
    EXPECT_TRUE(prompts.menus.isEmpty());
    EXPECT_TRUE(prompts.fileRequests.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A stored folder without the file: one read error, an empty page.
    IOSDevice empty;
    empty.offlineFolder = tmp.filePath("empty");
    empty.uniqueDeviceId = "empty";
    RecordingMainForm none(tree.addIOSDeviceNode(empty), tree.devicesRoot);
    // The missing file gives exactly one message box while the page is built.
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(none.lbCount->text(), "Total: 0");
}

TEST_F(Recordings, AnIPhoneIsCopiedAtEveryVisitAndAMissingDatabaseIsShownOnce) {
    // node, tree and root() come from IPhonePageTest. No database exists under root() yet, so the
    // page shows one error and stays empty.
    RecordingMainForm missing(node, tree.devicesRoot);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("can not load /Recordings/Recordings.db."));
    EXPECT_EQ(missing.model.rowCount(), 0);
    EXPECT_EQ(missing.lbCount->text(), "Total: 0");

    // The database is written under root(), where the page's fake file service finds
    // "/Recordings/Recordings.db".
    recordingsDb(root() + "/Recordings/Recordings.db", "(1, 0, 5, '/var/mobile/Media/Recordings/one.m4a')");
    RecordingMainForm first(node, tree.devicesRoot);
    EXPECT_EQ(names(first), QStringList{"one.m4a|5 s"});
    {
        // A row is added after the first page was built. The scope closes the database before the
        // second page copies it.
        Sqlite3DB db;
        db.openThrow(root() + "/Recordings/Recordings.db", Sqlite3DB::ReadWrite);
        QString error;
        ASSERT_EQ(db.exec("insert into ZRECORDING values(2, 50, 7, '/var/mobile/Media/Recordings/two.m4a');", error), 0);
    }
    // The new row shows, so each page copies the device database afresh. The box count stays 1
    // because no new error is raised.
    RecordingMainForm second(node, tree.devicesRoot);
    EXPECT_EQ(names(second), (QStringList{"two.m4a|7 s", "one.m4a|5 s"}));
    EXPECT_EQ(boxes.shown.size(), 1);
}

}  // namespace
