// The call history page with devices: a phone through the simulated
// companion app, an iPhone through the fake device and the fake backup tool,
// and the transfers to an iPhone, into an iTunes backup and to Android.
#include "ui/messages/CallHistoryMainForm.h"

#include "AndroidTestSupport.h"
#include "BackupToolFixture.h"
#include "CallPageSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "ios/backup/mbdb.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "platform/VolumeProvider.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "gui/MyTreeView.h"
#include "ui/pagebase/DataSourceSelForm.h"
#include "tests/ui/pagebase/BackupChooserScript.h"
#include "ui/messages/transfernotes.h"
#include "tests/ios/db/DeviceDbFixture.h"
#include "tools/ios/BackupFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>

namespace {

using callpage::call;
using callpage::fillCalls;
using callpage::storedAddresses;

// Registers the same English catalogue environment, so this file's box and label texts are also
// compared in English.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// The newer call store with two calls of the device's own.
const char kStoreSchema[] =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
    "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
    "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "INSERT INTO Z_PRIMARYKEY VALUES (1, 'Attachment', 0, 0), (2, 'CallRecord', 0, 2);"
    "INSERT INTO ZCALLRECORD (Z_PK, Z_ENT, ZDATE, ZADDRESS, ZUNIQUE_ID, ZORIGINATED, ZANSWERED) VALUES "
    "(1, 2, 1000, '+1555001', 'own-1', 0, 1), (2, 2, 2000, '+1555002', 'own-2', 1, 1);";
// The older call database, for a backup holding both generations.
const char kOldSchema[] =
    "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, duration INTEGER, "
    "flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER, "
    "face_time_data BLOB, originalAddress TEXT);"
    "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));";

// Builds the database in a scratch folder and returns its bytes; the folder is removed when
// scratch goes out of scope, after the read.
QByteArray dbBytes(const char* schema) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("db");
    devicedbfixture::makeDb(path, QString::fromLatin1(schema));
    return testutil::readFile(path);
}

// Opening and querying throw on failure. Addresses come back sorted and with duplicates kept, so a
// merge that adds a second call from the same number shows up twice.
QStringList addresses(const QString& storeFile) {
    Sqlite3DB db;
    db.openThrow(storeFile, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = db.queryThrow("select ZADDRESS from ZCALLRECORD order by ZADDRESS");
    QStringList out;
    while (c.moveNext())
        out << c.getText(0);
    return out;
}

// Clicks the dialog's Cancel once it runs; clicked, if given, is set then.
void cancelProgress(QDialog& d, std::atomic<bool>* clicked = nullptr) {
    // The zero-delay timer fires only once the dialog's own exec loop runs. Passing the dialog as
    // context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &d, [&d, clicked] {
        d.findChild<QPushButton*>("btnCancel")->click();
        if (clicked)
            *clicked = true;
    });
}

// Android ---------------------------------------------------------------

class PhonePage : public ::testing::Test {
protected:
    // The phone is reached over Wi-Fi at the simulated companion app on loopback, at the port
    // start() returns. record points at the tree node's own device, so cacheDir() is the cache the
    // page actually uses.
    void SetUp() override {
        androidtest::useFreeServicePorts();
        phone.wifi = true;
        phone.host = "127.0.0.1";
        phone.port = sim.start();
        phone.uid = "sim-calls-page";
        node = tree.addAndroidDeviceNode(phone);
        record = &static_cast<_AndroidDeviceItemNode*>(node)->device;
    }
    SimCompanionApp sim{testutil::sourcePath("tools/android/sample")};
    AndroidDevice phone;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    AndroidDevice* record = nullptr;
    MessageBoxRecorder boxes;
};

// The cancelled load leaves no valid load time and Total:0 even though a stale call was cached, so
// the cache is emptied before loading. The full load then shows one progress dialog and five
// calls. A second page on the same node reuses them without another dialog.
TEST_F(PhonePage, LoadsOncePerRunFromAnEmptiedCacheAndAgainAfterACancel) {
    // A stale call in the cache must not survive the load.
    fillCalls(record->cacheDir().path(), {call("stale", 10, 4)});
    {
        PromptScript cancelling;
        cancelling.answer("ProgressForm", [](QDialog& d) {
            cancelProgress(d);
            return d.exec();
        });
        CallHistoryMainForm p(sources.of(node));
        EXPECT_FALSE(sources.session(node)->lastLoad(NodeCallHistory).isValid());
        EXPECT_EQ(p.lbCount->text(), "Total:0") << "the cancelled load rolled back into the emptied cache";
    }
    PromptScript plain;
    CallHistoryMainForm p(sources.of(node));
    EXPECT_TRUE(sources.session(node)->lastLoad(NodeCallHistory).isValid());
    EXPECT_EQ(plain.dialogs.size(), 1);
    EXPECT_EQ(p.lbCount->text(), "Total:5");
    EXPECT_FALSE(storedAddresses(record->cacheDir().path()).contains("stale"));
    CallHistoryMainForm again(sources.of(node));
    EXPECT_EQ(plain.dialogs.size(), 1) << "loaded once per run";
    EXPECT_EQ(again.lbCount->text(), "Total:5");
    again.resize(640, 300);
    callpage::grab(&again, "calls-android.png");
}

// The second phone shares the simulated app's port. The stored device with only a virtual folder
// is not offered, and neither is the source phone, so exactly one name is listed. setLoaded makes
// the page use its cache of one call without a progress load, and that call is what reaches the
// target's cache.
TEST_F(PhonePage, TransferToAndroidOffersOtherPhonesOnly) {
    AndroidDevice other;
    other.wifi = true;
    other.host = "127.0.0.1";
    other.port = phone.port;  // the same simulated app plays the second phone
    other.uid = "sim-other-phone";
    other.model = "Other";
    auto* otherNode = tree.addAndroidDeviceNode(other);
    AndroidDevice stored;
    stored.virtualFolder = QDir::temp().filePath("never-a-target");
    tree.addAndroidDeviceNode(stored);
    QTemporaryDir local;
    fillCalls(local.path(), {call("555-0101", 1000, 4), call("555-0102", 2000, 5)});
    PromptScript prompts;
    sources.session(node)->setLoaded(NodeCallHistory);
    fillCalls(record->cacheDir().path(), {call("555-0300", 3000, 4)});
    CallHistoryMainForm p(sources.of(node));
    QStringList offered;
    prompts.answer("DataSourceSelForm", [&](QDialog& d) {
        auto* box = d.findChild<QComboBox*>();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        box->setCurrentIndex(0);
        d.accept();
        return 1;
    });
    p.runAction("miToolbarA2A");
    EXPECT_EQ(offered, QStringList{static_cast<_AndroidDeviceItemNode*>(otherNode)->device.displayName()});
    const AndroidDevice& target = static_cast<_AndroidDeviceItemNode*>(otherNode)->device;
    EXPECT_EQ(storedAddresses(target.cacheDir().path()), QStringList{"555-0300"})
        << "the target's cache keeps each acknowledged call";
}

// iPhone ----------------------------------------------------------------

class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    QList<Volume> localWritableVolumes() const override { return volumes; }
};

class IPhoneCalls : public BackupToolTest {
protected:
    // The progress answer records each dialog's status text, then cancels the dialog whose 1-based
    // count equals cancelAt. Since titles already holds at least one entry when compared, cancelAt
    // 0 never cancels. The device cache is removed so every test starts without cached calls.
    void SetUp() override {
        BackupToolTest::SetUp();
        QDir().mkpath(vol());
        volumes.volumes = {{vol(), 100}};
        setVolumeProvider(&volumes);
        clearTempBackupRoot();
        iphone.device = iphone.uniqueDeviceId = kUdid;
        iphone.deviceName = "Ann's iPhone";
        iphone.productVersion = "9.3.5";
        node = tree.addIOSDeviceNode(iphone);
        record = &static_cast<_IOSDeviceItemNode*>(node)->device;
        QDir(record->cacheDir()).removeRecursively();
        prompts.answer("ProgressForm", [this](QDialog& d) {
            titles << d.findChild<QLabel*>("lbStatus")->text();
            if (cancelAt == titles.size())
                cancelProgress(d, &cancelClicked);
            return d.exec();
        });
    }
    void TearDown() override {
        clearTempBackupRoot();
        setVolumeProvider(nullptr);
        BackupToolTest::TearDown();
    }
    QString vol() const { return tmp.filePath(QStringLiteral("volume")); }
    // alsoOld also places the older call database in WirelessDomain, so the backup holds both
    // generations.
    void deviceHasStore(bool alsoOld = false) {
        tool->setDeviceFile(kUdid, "HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", dbBytes(kStoreSchema));
        if (alsoOld)
            tool->setDeviceFile(kUdid, "WirelessDomain", "Library/CallHistory/call_history.db", dbBytes(kOldSchema));
    }
    void setCloudBackup(bool on) {
        CFType settings = CFType::newDictionary();
        settings.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(on));
        backend->setDomain(kUdid, QStringLiteral("com.apple.mobile.backup"), settings);
    }
    QString restoredStore() const {
        return tool->restoredFolder(kUdid).filePath("HomeDomain/Library/CallHistoryDB/CallHistory.storedata");
    }
    // Counts the tool invocations whose arguments include "restore".
    int restores() const {
        int n = 0;
        for (const QStringList& c : tool->calls())
            n += c.contains("restore");
        return n;
    }
    // A local database page of three calls, with the iPhone in the tree.
    std::unique_ptr<CallHistoryMainForm> localPage() {
        fillCalls(local.path(), {call("+1555001", 978307200 + 1000, 4), call("+1555009", 978307200 + 5000, 5),
                                 call("+1555008", 978307200 + 500, 4)});
        return std::make_unique<CallHistoryMainForm>(sources.of(tree.addLocalDbNode(QDir(local.path()), {})));
    }
    void chooseFirstTarget() {
        prompts.answer("DataSourceSelForm", [](QDialog& d) {
            d.findChild<QComboBox*>()->setCurrentIndex(0);
            d.accept();
            return 1;
        });
    }

    FakeVolumes volumes;
    IOSDevice iphone;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    IOSDevice* record = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    QStringList titles;
    int cancelAt = 0;  // the n-th progress dialog (from 1) is cancelled
    std::atomic<bool> cancelClicked{false};
    std::atomic<bool> holdSettingsRead{false};  // the device's values wait for cancelClicked
    QTemporaryDir local;
};

// With cloud backup on, every opening shows one iCloud box and an empty page without a store, and
// no backup is ever started.
TEST_F(IPhoneCalls, CloudBackupOnShowsTheBoxAndAnEmptyPageEveryTime) {
    setCloudBackup(true);
    for (int run = 0; run < 2; ++run) {
        boxes.shown.clear();
        CallHistoryMainForm p(sources.of(node));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("iCloud"));
        EXPECT_EQ(p.lbCount->text(), "Total: 0");
        EXPECT_EQ(p.store(), nullptr);
    }
    EXPECT_TRUE(tool->backups().isEmpty());
}

// One backup serves the connection: both session times are set after the first page, and the
// second page shows the same two calls without a new backup.
TEST_F(IPhoneCalls, OneBackupPerConnectionSharedWithTheOtherPages) {
    deviceHasStore();
    {
        CallHistoryMainForm p(sources.of(node));
        EXPECT_EQ(p.lbCount->text(), "Total:2");
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        p.resize(640, 300);
        callpage::grab(&p, "calls-iphone.png");
    }
    EXPECT_TRUE(sources.session(node)->backupTime.isValid());
    EXPECT_TRUE(sources.session(node)->manifestTime.isValid());
    CallHistoryMainForm again(sources.of(node));
    EXPECT_EQ(again.lbCount->text(), "Total:2");
    EXPECT_EQ(tool->backups().size(), 1) << "the backup of this connection is reused";
}

// A backup holding neither call file reports both file names in one box and shows an empty page.
TEST_F(IPhoneCalls, BackupWithoutCallDatabaseReportsBothNames) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", "x");
    CallHistoryMainForm p(sources.of(node));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Cannot find %1 or %2.")
                                                 .arg(QLatin1String(IOSCallHistoryDb::kCallStoreFile),
                                                      QLatin1String(IOSCallHistoryDb::kCallDbFile))))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(p.lbCount->text(), "Total: 0");
}

// The local +1555001 call has a different date from the device's own call, so it is added beside
// it. The device's two calls plus the three local ones give five addresses, reported as 3 new.
// Feeding the restored store back as the device's file makes a second transfer add 0.
TEST_F(IPhoneCalls, TransferAddsToTheIPhonesOwnCallsAndCountsOnlyNewOnes) {
    deviceHasStore(true);  // both generations: the newer store is merged
    auto p = localPage();
    chooseFirstTarget();
    p->runAction("miToolbarDB2I");
    ASSERT_EQ(restores(), 1) << boxes.shown.value(0).text.toStdString();
    EXPECT_EQ(addresses(restoredStore()), (QStringList{"+1555001", "+1555001", "+1555002", "+1555008", "+1555009"}))
        << "the iPhone's own calls remain beside the three new ones";
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully restored 3 new call history to iPhone (calls it already had are not counted).");
    EXPECT_FALSE(sources.session(node)->backupTime.isValid()) << "the transfer leaves the page times alone";

    // The restored iPhone now holds them: a second transfer adds none.
    const QDir restored = tool->restoredFolder(kUdid);
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/CallHistoryDB/CallHistory.storedata",
                        testutil::readFile(restoredStore()));
    p->runAction("miToolbarDB2I");
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully restored 0 new call history to iPhone (calls it already had are not counted).");
    EXPECT_EQ(addresses(restoredStore()).size(), 5);
    // The copies lie in the user's own cache, not in the shared temporary folder.
    const QDir extraction = CallHistoryMainForm::extractionFolder(md5Hex(vol() + "/__quillobarte_iosbk_temp/" + kUdid));
    // The extraction folder lies under the app data folder, and the permission check requires that
    // neither group nor others can read it.
    EXPECT_TRUE(extraction.absolutePath().startsWith(appDataDir().absolutePath()));
    EXPECT_EQ(QFileInfo(extraction.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// The note box is the first box shown, before the second progress dialog (the device backup) is
// cancelled. It must match the passcode note text wrapped by withGuideLink exactly.
TEST_F(IPhoneCalls, TransferNoteLinksTheFindMyIphoneGuideAsTheMessagesNoteDoes) {
    auto p = localPage();
    chooseFirstTarget();
    cancelAt = 2;  // the note comes before the device backup, which is cancelled
    p->runAction("miToolbarDB2I");
    ASSERT_FALSE(boxes.shown.isEmpty());
    const ShownBox& note = boxes.shown[0];
    EXPECT_EQ(note.icon, QMessageBox::Information);
    EXPECT_TRUE(note.text.startsWith("Before the transfer:<br/>")) << note.text.toStdString();
    EXPECT_TRUE(note.text.endsWith("before restoring. Check detail.")) << note.text.toStdString();
    EXPECT_EQ(note.text, transfernotes::withGuideLink(QCoreApplication::translate(
                                                          "QObject", "IDS_IPHONE_CONNECT_NOTE_PASSCODE_WHEN_RESTORE"))
                             .html());
}

TEST_F(IPhoneCalls, AFailedOrCancelledStepEndsTheTransfer) {
    struct Case {
        const char* name;
        bool withStore;
        int cancelAt;  // progress dialog cancelled: 1 settings read, 2 backup, 6 restore; 0 none
        int dialogs;   // progress dialogs shown
        int restores;  // restores started at most (a killed tool may log nothing)
    } cases[] = {
        {"settings read cancelled", true, 1, 1, 0},
        {"device backup cancelled", true, 2, 2, 0},
        {"no call database: the merge fails", false, 0, 5, 0},
        {"restore cancelled", true, 6, 6, 1},
    };
    // A Cancel that comes after the step's end is no Cancel: the settings read
    // answers only after its Cancel, as a slow device does, and the other steps
    // run long enough to be cancelled.
    FakeDeviceScript script;
    // Only when the settings read is the step to cancel do copyValue steps wait until Cancel has
    // been clicked, so that Cancel lands while the step is still running.
    script.beforeStep = [this](const QString& step) {
        if (step.startsWith(QLatin1String("copyValue")))
            testutil::waitUntil([this] { return !holdSettingsRead || cancelClicked; });
    };
    backend->setScript(kUdid, script);
    auto p = localPage();
    chooseFirstTarget();
    // Each case clears the saved device state and resets its counters. The tool output gets a
    // nonzero last argument only when a cancel is planned. Exactly the listed number of dialogs
    // must appear, no box may start with "Successfully", and at most the listed number of restores
    // may start.
    for (const Case& c : cases) {
        holdSettingsRead = c.cancelAt == 1;
        cancelClicked = false;
        removeDirRecursively(tmp.filePath("state/devices"));
        if (c.withStore)
            deviceHasStore();
        else
            tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", "x");
        const int before = restores();
        titles.clear();
        boxes.shown.clear();
        cancelAt = c.cancelAt;
        tool->setOutput("", "", 0, c.cancelAt ? 1500 : 0);
        p->runAction("miToolbarDB2I");
        EXPECT_EQ(titles.size(), c.dialogs) << c.name << ": no dialog after the step";
        for (const ShownBox& b : boxes.shown)
            EXPECT_FALSE(b.text.startsWith("Successfully")) << c.name;
        EXPECT_LE(restores() - before, c.restores) << c.name;
    }
}

// iTunes backup ---------------------------------------------------------

class ItunesExport : public IPhoneCalls {
protected:
    // The environment variable points the iTunes backup root at the temporary folder, and the
    // backup chooser answers by loading a row through chooserscript::loadRow.
    void SetUp() override {
        IPhoneCalls::SetUp();
        qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", itunes().toUtf8());
        prompts.answer("LoadItunesBackupDlg", [](QDialog& d) { return chooserscript::loadRow(d); });
    }
    void TearDown() override {
        qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
        IPhoneCalls::TearDown();
    }
    QString itunes() const { return tmp.filePath("itunes"); }
    QString backupFolder() const { return itunes() + "/b1"; }
    // A non-empty password makes the fixture an encrypted backup; store replaces the call store's
    // bytes.
    void writeBackup(const QString& password = {}, const QByteArray& store = dbBytes(kStoreSchema)) {
        BackupFixture fx;
        fx.device.udid = "itunes-device";
        fx.addFolder("HomeDomain", "Library/CallHistoryDB");
        fx.addFile("HomeDomain", "Library/CallHistoryDB/CallHistory.storedata", store);
        if (!password.isEmpty())
            fx.setPassword(password, 10);
        fx.write(backupFolder());
    }
};

// An encrypted backup is refused with one box before any progress dialog appears, and its files
// stay exactly as they were.
TEST_F(ItunesExport, EncryptedRefusedBeforeAnythingIsRead) {
    writeBackup("secret");
    const auto before = devicedbfixture::snapshot(backupFolder());
    auto p = localPage();
    p->runAction("miAll2Itunes");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              "Failed to export Call history to iTunes backup because your current iTunes backup is encrypted.");
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(devicedbfixture::snapshot(backupFolder()), before);
}

TEST_F(ItunesExport, AllCallsWhateverIsSelectedAndAFailedMergeChangesNothing) {
    writeBackup();
    auto p = localPage();
    // One row is selected, yet the export still adds all three calls, so the store ends with its
    // two own calls plus three.
    p->listCalls->selectionModel()->select(p->model.index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    p->runAction("miAll2Itunes");
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text, "Successfully exported 3 new Call history.");
    const QString store = QDir(backupFolder()).filePath(IOSCallHistoryDb::kCallStoreFile);
    EXPECT_EQ(addresses(store).size(), 5);

    // A store the merge cannot open: the backup stays byte for byte as it was.
    removeDirRecursively(backupFolder());
    // A call store that is not a database makes the merge fail; the backup snapshot must stay
    // identical, and no box may report success.
    writeBackup({}, "not a database");
    const auto before = devicedbfixture::snapshot(backupFolder());
    boxes.shown.clear();
    p->runAction("miAll2Itunes");
    EXPECT_EQ(devicedbfixture::snapshot(backupFolder()), before);
    ASSERT_FALSE(boxes.shown.isEmpty());
    for (const ShownBox& b : boxes.shown)
        EXPECT_FALSE(b.text.startsWith("Successfully"));
}

}  // namespace
