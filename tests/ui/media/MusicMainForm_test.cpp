// The music and ringtones page: the stored track files, a phone through the
// simulated companion app, and an iPhone's media library and ringtone list
// through the fake file service; export names and the actions per source.
#include "ui/media/MusicMainForm.h"
#include "ui/media/MusicTrackFile.h"

#include "ContactTestSupport.h"
#include "IPhonePageTest.h"
#include "MessageBoxRecorder.h"
#include "PhoneStorage.h"
#include "PromptScript.h"
#include "ios/device/IOSDevice.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"

#include <QLabel>
#include <QDeadlineTimer>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

using loadertest::b64;
using phonestorage::readFile;
using phonestorage::writeFile;

// Registered during static initialisation, so gtest sets it up before the first test. The texts
// compared below are in English.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// Every column's display text for row r, in column order.
QStringList row(const QAbstractItemModel& model, int r) {
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.index(r, c).data().toString();
    return cells;
}

// Each action's name in order, with "(off)" appended when it is disabled.
QStringList entrySlots(const QList<PageAction>& entries) {
    QStringList list;
    for (const PageAction& a : entries)
        list << QString::fromLatin1(a.name) + (a.enabled ? "" : "(off)");
    return list;
}

// Fields are separated by ';': title, unpadded date, size and duration. Extra fields are ignored
// and \r\n ends a line. Missing or unparsable fields give an invalid date and zeros. The blank
// line ends the list, so "After" is dropped and four tracks remain.
TEST(MusicTrackFile, LinesFieldsAndTheBlankLineThatEndsTheList) {
    const QList<_MusicTrack> tracks = musictrackfile::parse(
        "Song;2013-2-5 7:3:9;4096;245\r\n"
        "Big;2013-12-25 23:59:59;5000000000;3600;ignored\n"
        "Only title\n"
        "Bad;yesterday;x;y\n"
        "\n"
        "After;2013-2-5 7:3:9;1;1\n");
    ASSERT_EQ(tracks.size(), 4);
    EXPECT_EQ(tracks[0].name, "Song");
    EXPECT_EQ(tracks[0].modified, QDateTime(QDate(2013, 2, 5), QTime(7, 3, 9)));
    EXPECT_EQ(tracks[0].size, 4096);
    EXPECT_EQ(tracks[0].duration, 245);
    // The size is read as 64 bits.
    EXPECT_EQ(tracks[1].size, 5000000000);  // beyond 32 bits
    EXPECT_EQ(tracks[2].name, "Only title");
    EXPECT_FALSE(tracks[2].modified.isValid());
    EXPECT_EQ(tracks[2].size, 0);
    EXPECT_FALSE(tracks[3].modified.isValid());
    EXPECT_EQ(tracks[3].size, 0);
    EXPECT_EQ(tracks[3].duration, 0);
    EXPECT_TRUE(tracks[0].path.isEmpty());
    // A missing file gives an empty list rather than an error.
    EXPECT_TRUE(musictrackfile::read("/no/such/music.txt").isEmpty());
}

// Examples: "Song" with "a.m4a" becomes "Song.m4a". "Mr. Jones" already has a dot and stays as is.
// An empty path or a suffix-less path adds nothing.
TEST(MusicExportText, SuffixOnlyWhenTheTitleHasNoDotAndThePathHasOne) {
    struct Case {
        QString title, path, text;
    };
    for (const Case& c : QList<Case>{{"Song", "/sdcard/Music/a.m4a", "Song.m4a"},
                                     {"Mr. Jones", "/sdcard/Music/a.m4a", "Mr. Jones"},
                                     {"Song", "", "Song"},
                                     {"Song", "/sdcard/Music/noext", "Song"}}) {
        _MusicTrack t;
        t.name = c.title;
        t.path = c.path;
        EXPECT_EQ(MusicMainForm::exportText(t), c.text) << c.path.toStdString();
    }
}

class StoredMusic : public ::testing::Test {
protected:
    // An Android device whose virtual folder is the temporary folder, so the page reads the track
    // files written there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AndroidDevice phone;
        phone.virtualFolder = dir.path();
        phone.uid = "stored";
        node = tree.addAndroidDeviceNode(phone);
    }
    QTemporaryDir dir;
    ItemModelMain tree;
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(StoredMusic, ShowsTheTrackFileOfItsKindWithoutActions) {
    // "Hidden" follows the blank line and is not listed. 4096 bytes is 4 KB, 1023 bytes truncates
    // to 0 KB, and 3600 s is shown as 60' 0''.
    ASSERT_TRUE(writeFile(dir.filePath("music.txt"),
                          "Song;2013-2-5 7:3:9;4096;245\nSmall;2013-2-5 7:3:9;1023;3600\n\nHidden;;;\n"));
    ASSERT_TRUE(writeFile(dir.filePath("ringtones.txt"), "Ring;2013-2-5 7:3:9;1025;5\n"));
    MusicMainForm music(NodeMusic, node, tree.devicesRoot);
    music.resize(800, 300);
    contacttest::grab(&music, "music-stored.png");
    ASSERT_EQ(music.model.rowCount(), 2);
    // Formatted with the system locale's short format, so the expectation matches on any machine.
    const QString when = QLocale::system().toString(QDateTime(QDate(2013, 2, 5), QTime(7, 3, 9)), QLocale::ShortFormat);
    EXPECT_EQ(row(music.model, 0), (QStringList{"Song", when, "4' 5''", "4 KB"}));
    EXPECT_EQ(row(music.model, 1), (QStringList{"Small", when, "60' 0''", "0 KB"}));
    EXPECT_EQ(music.lbCount->text(), "Total:2");
    // A stored list has no device paths: nothing to extract from.
    EXPECT_TRUE(music.entries(Place::Toolbar).isEmpty());
    // The menu, a double-click and an export must all do nothing here. No file prompt appears.
    music.miContextMenu();
    music.dbClicked(music.model.index(0, 0));
    music.runAction("miToolbarExport");
    EXPECT_TRUE(prompts.fileRequests.isEmpty());

    MusicMainForm ringtones(NodeRingtones, node, tree.devicesRoot);
    // 1025 bytes truncates to 1 KB.
    EXPECT_EQ(row(ringtones.model, 0).last(), "1 KB");
    EXPECT_EQ(ringtones.lbCount->text(), "Total:1");
}

class PhoneMusic : public phonestorage::PhoneStorageTest {
protected:
    void SetUp() override {
        PhoneStorageTest::SetUp();
        ASSERT_TRUE(writeFile(onPhone("/Music/a.mp3"), "song a"));
        ASSERT_TRUE(writeFile(onPhone("/Music/b"), "song b"));
        // Each record holds an id, a base64 title, a time, a base64 device path, a size and a
        // duration. The services are set before the node is added.
        phone->setService(QStringLiteral("music"), [](SimSession& s) {
            SimBackupDump{{},
                          "$count:2",
                          {{"$music:1," + b64("Alpha") + ",1388534400," + b64("/Music/a.mp3") + ",6,245",
                            "$music:2," + b64("Beta") + ",1388534400," + b64("/Music/b") + ",6,5"}}}
                .play(s);
        });
        phone->setService(QStringLiteral("ringtones"), [](SimSession& s) {
            SimBackupDump{{}, "$count:1", {{"$music:3," + b64("Ring") + ",1388534400," + b64("/r/x.ogg") + ",9,1"}}}
                .play(s);
        });
        node = tree.addAndroidDeviceNode(device);
    }
    ItemModelMain tree;
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(PhoneMusic, ListsTracksAndExtractsSelectedOnesUnderTheirFileNames) {
    MusicMainForm p(NodeMusic, node, tree.devicesRoot);
    contacttest::grab(&p, "music-phone.png");
    ASSERT_EQ(p.model.rowCount(), 2);
    EXPECT_EQ(p.lbCount->text(), "Total:2");
    // iTunes transfer is offered but disabled while no iPhone is in the tree. The ringtones page
    // offers only export.
    EXPECT_EQ(entrySlots(p.entries(Place::Toolbar)), (QStringList{"miToolbarA2I(off)", "miToolbarExport"}));
    EXPECT_EQ(entrySlots(p.entries(Place::RowMenu)), (QStringList{"miA2I(off)", "miExport"}));
    EXPECT_EQ(entrySlots(MusicMainForm(NodeRingtones, node, tree.devicesRoot).entries(Place::Toolbar)),
              QStringList{"miToolbarExport"});

    // The menu is shown with or without a selection.
    p.miContextMenu();
    EXPECT_EQ(prompts.menus.size(), 1);

    // Cancelled folder question: nothing happens.
    p.runAction("miToolbarExport");
    // No file answer is scripted, so the folder question counts as cancelled and nothing is
    // written.
    EXPECT_TRUE(QDir(target.path()).isEmpty());

    // Selecting only row 1 exports just that track, under its device file name "b" with no suffix
    // added.
    p.listMusic->selectionModel()->select(p.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    prompts.fileAnswers = {{target.filePath("out"), {}}};
    p.runAction("miToolbarExport");
    EXPECT_EQ(QDir(target.filePath("out")).entryList(QDir::Files), QStringList{"b"});

    // With an iPhone in the tree the iTunes entry shows its notice, then extracts.
    IOSDevice iphone;
    iphone.uniqueDeviceId = "iphone";
    // Adding an iPhone to the tree enables the transfer entry on the same page.
    tree.addIOSDeviceNode(iphone);
    EXPECT_EQ(entrySlots(p.entries(Place::Toolbar)).first(), "miToolbarA2I");
    // With nothing selected, the extraction takes every track.
    p.listMusic->clearSelection();
    boxes.shown.clear();
    prompts.fileAnswers = {{target.filePath("all"), {}}};
    p.runAction("miToolbarA2I");
    ASSERT_EQ(boxes.shown.size(), 2);  // the notice, then the extraction's own report
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Currently can't directly transfer Music to iPhone."));
    EXPECT_EQ(boxes.shown[1].text, "Successfully extracted 2 files.");
    EXPECT_EQ(QDir(target.filePath("all")).entryList(QDir::Files), (QStringList{"a.mp3", "b"}));
    EXPECT_EQ(readFile(target.filePath("all/a.mp3")), "song a");
}

class IOSMusic : public IPhonePageTest {
protected:
    void SetUp() override {
        IPhonePageTest::SetUp();
        // The media library is created at this path by mediaLibrary; tests that skip it see a
        // missing library.
        QDir().mkpath(root() + "/iTunes_Control/iTunes");
    }
    // Creates or opens the library file and runs the script. A failure is reported with the
    // database's error text.
    void mediaLibrary(const QString& script) {
        Sqlite3DB db;
        db.openThrow(root() + "/iTunes_Control/iTunes/MediaLibrary.sqlitedb", Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        ASSERT_EQ(db.exec(script, error), 0) << error.toStdString();
    }
};

TEST_F(IOSMusic, MediaLibraryTracksTakeTimeAndSizeFromTheDevice) {
    // The pid is 2^53+1, which a double cannot hold exactly. The id check below compares the exact
    // string. One location is relative to its base location and the other is absolute.
    mediaLibrary(
        "create table item(item_pid integer, base_location_id integer);"
        "create table base_location(base_location_id integer, path text);"
        "create table item_extra(item_pid integer, title text, file_size integer, total_time_ms integer,"
        " location text);"
        "insert into base_location values(1,'iTunes_Control/Music/F01');"
        "insert into item values(9007199254740993,1),(2,1);"
        "insert into item_extra values(9007199254740993,'Here',1,245999,'ABCD.mp3'),"
        " (2,'Gone',1,1000,'/Elsewhere/gone.m4a');");
    ASSERT_TRUE(writeFile(root() + "/iTunes_Control/Music/F01/ABCD.mp3", QByteArray(2048, 'x')));
    MusicMainForm p(NodeMusic, node, tree.devicesRoot);
    contacttest::grab(&p, "music-iphone.png");
    ASSERT_EQ(p.model.rowCount(), 2);
    const QList<_MusicTrack> tracks = p.allTracks();
    EXPECT_EQ(tracks[0].id, "9007199254740993");
    // The relative location is joined to its base location path under the device root.
    EXPECT_EQ(tracks[0].path, "/iTunes_Control/Music/F01/ABCD.mp3");
    // 245999 ms truncates to 245 seconds.
    EXPECT_EQ(tracks[0].duration, 245);
    // The size comes from the file on the device, 2048 bytes, not from the library's file_size of
    // 1.
    EXPECT_EQ(tracks[0].size, 2048);
    EXPECT_TRUE(tracks[0].modified.isValid());
    // An absolute location is kept as it is. That file is missing, so size is 0 and the date is
    // invalid.
    EXPECT_EQ(tracks[1].path, "/Elsewhere/gone.m4a");
    EXPECT_EQ(tracks[1].size, 0);
    EXPECT_FALSE(tracks[1].modified.isValid());
    EXPECT_TRUE(boxes.shown.isEmpty());
    // A viewer: no actions, no menu, no double-click.
    EXPECT_TRUE(p.entries(Place::Toolbar).isEmpty());
    p.miContextMenu();
    p.dbClicked(p.model.index(0, 0));
    // Either no menu was shown, or the one shown had no entries.
    EXPECT_TRUE(prompts.menus.isEmpty() || prompts.menus.first().isEmpty());
    EXPECT_TRUE(prompts.fileRequests.isEmpty());
}

// The iPhone's file service stops answering while the page reads the media
// library: the window keeps turning, Cancel ends the read, the page is empty.
TEST_F(IOSMusic, CancelWhileTheDeviceStallsEndsTheRead) {
    // The dialog's script ticks every 5 ms and cancels it on the fifth tick seen while the service
    // stalls. The cancel slot is invoked by name.
    afc->stall.armed = true;
    prompts.answer("ProgressForm", [this](QDialog& dialog) {
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (afc->stall.state() == FakeStall::Stalling && ++ticks == 5)
                QMetaObject::invokeMethod(&dialog, "cancel");
        });
        ticker.start(5);
        return dialog.exec();
    });
    MusicMainForm p(NodeMusic, node, tree.devicesRoot);
    EXPECT_EQ(p.model.rowCount(), 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Waits up to 60 s for the fake service to leave the stalling state. ClientLeft means the page
    // let go of the connection.
    const QDeadlineTimer ceiling(60000);
    while (afc->stall.state() == FakeStall::Stalling && !ceiling.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(afc->stall.state(), FakeStall::ClientLeft);
}

TEST_F(IOSMusic, MissingOrBrokenSourcesGiveAnEmptyList) {
    // No media library and no ringtone list: empty, without a message.
    EXPECT_EQ(MusicMainForm(NodeMusic, node, tree.devicesRoot).model.rowCount(), 0);
    EXPECT_EQ(MusicMainForm(NodeRingtones, node, tree.devicesRoot).model.rowCount(), 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // A library without the expected tables is an error, shown once.
    mediaLibrary("create table other(x);");
    MusicMainForm broken(NodeMusic, node, tree.devicesRoot);
    EXPECT_EQ(broken.model.rowCount(), 0);
    EXPECT_EQ(broken.lbCount->text(), "Total:0");
    ASSERT_EQ(boxes.shown.size(), 1);
    // The error box uses the Critical icon.
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
}

TEST_F(IOSMusic, RingtonesComeFromThePropertyList) {
    // AAAA has a GUID and 30500 ms. BBBB has no GUID, and its time is a string. Paths are built as
    // /iTunes_Control/Ringtones/ plus each key.
    ASSERT_TRUE(writeFile(root() + "/iTunes_Control/iTunes/Ringtones.plist",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>Ringtones</key><dict>"
                          "<key>AAAA.m4r</key><dict><key>GUID</key><string>G1</string><key>Name</key>"
                          "<string>Bells</string><key>Total Time</key><integer>30500</integer></dict>"
                          "<key>BBBB.m4r</key><dict><key>Name</key><string>Missing</string>"
                          "<key>Total Time</key><string>x</string></dict>"
                          "</dict></dict></plist>"));
    ASSERT_TRUE(writeFile(root() + "/iTunes_Control/Ringtones/AAAA.m4r", QByteArray(4096, 'r')));
    MusicMainForm p(NodeRingtones, node, tree.devicesRoot);
    ASSERT_EQ(p.model.rowCount(), 2);
    const QList<_MusicTrack> tracks = p.allTracks();
    EXPECT_EQ(tracks[0].id, "G1");
    EXPECT_EQ(tracks[0].name, "Bells");
    EXPECT_EQ(tracks[0].path, "/iTunes_Control/Ringtones/AAAA.m4r");
    // 30500 ms truncates to 30 seconds.
    EXPECT_EQ(tracks[0].duration, 30);
    EXPECT_EQ(row(p.model, 0).last(), "4 KB");
    // Listed though the device has no such file.
    EXPECT_EQ(tracks[1].name, "Missing");
    // With no file on the device, the date is empty, the size is 0 KB, and the unparsable time
    // gives 0.
    EXPECT_EQ(row(p.model, 1).at(1), "");
    EXPECT_EQ(row(p.model, 1).last(), "0 KB");
    EXPECT_EQ(tracks[1].duration, 0);
}

}  // namespace
