// The voicemail page: a stored device's folder read as a backup, and an
// iPhone backed up once per run through the fake backup tool, a cancelled
// backup leaving the page empty until the next visit backs up again.
#include "ui/media/VoicemailMainForm.h"

#include "BackupToolFixture.h"
#include "ContactTestSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/device/IOSDevice.h"
#include "platform/VolumeProvider.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "gui/MyTreeView.h"
#include "tests/ios/backup/BackupReadWatch.h"
#include "tests/ios/db/DeviceDbFixture.h"
#include "tools/ios/BackupFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Registered for the whole binary before any test runs, so the texts compared below are the
// English ones.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// A voicemail table with two rows: ROWID 7 (date 1000, 42 s) and ROWID 8 (date 2000, 3 s). Every
// other column is null.
const char kVoicemailDb[] =
    "CREATE TABLE voicemail (ROWID INTEGER PRIMARY KEY, remote_uid INTEGER, date INTEGER, token TEXT, "
    "sender TEXT, callback_num TEXT, duration INTEGER, expiration INTEGER, trashed_date INTEGER, flags INTEGER);"
    "INSERT INTO voicemail (ROWID, date, sender, duration) VALUES (7, 1000, '+15550100', 42), (8, 2000, '+15550199', 3);";

// Builds the database in a scratch folder and returns its bytes. The folder is deleted when the
// function returns, after the file has been read.
QByteArray dbBytes(const char* script) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("db");
    devicedbfixture::makeDb(path, QString::fromLatin1(script));
    return testutil::readFile(path);
}

// One "name|sender|duration" string per row, taken from columns 0, 2 and 3.
QStringList rows(const VoicemailMainForm& p) {
    QStringList list;
    for (int r = 0; r < p.model.rowCount(); ++r)
        list << p.model.index(r, 0).data().toString() + "|" + p.model.index(r, 2).data().toString() + "|" +
                    p.model.index(r, 3).data().toString();
    return list;
}

// Two backup folders: "stored" holds the voicemail database plus audio for ROWID 7, and "bare"
// holds only an unrelated file.
TEST(StoredVoicemail, TheFolderIsReadAsABackupAndAMissingDatabaseIsShown) {
    QTemporaryDir dir;
    BackupFixture fx;
    fx.addFile("HomeDomain", "Library/Voicemail/voicemail.db", dbBytes(kVoicemailDb));
    fx.addFile("HomeDomain", "Library/Voicemail/7.amr", "#!AMR\n");
    fx.write(dir.filePath("stored"));
    BackupFixture bare;
    bare.addFile("HomeDomain", "Library/Other.db", "x");
    bare.write(dir.filePath("bare"));

    ItemModelMain tree;
    PageSources sources{&tree};
    MessageBoxRecorder boxes;
    PromptScript prompts;
    // Created before the page so it records the reads made while the page is constructed.
    BackupReadWatch watch;
    IOSDevice stored;
    stored.offlineFolder = dir.filePath("stored");
    stored.uniqueDeviceId = "stored";
    // sources.of gives the page what it reads for this device node.
    VoicemailMainForm p(sources.of(tree.addIOSDeviceNode(stored)));
    p.resize(423, 300);
    p.show();
    contacttest::grab(&p, "voicemail-stored.png");
    // A voicemail without audio shows an empty name.
    EXPECT_EQ(rows(p), (QStringList{"7.amr|+15550100|42 s", "|+15550199|3 s"}));
    EXPECT_EQ(p.lbCount->text(), "Total:2");
    QHeaderView* header = p.listVoicemails->header();
    // The four column widths the page sets: 120, 100, 100 and 80.
    EXPECT_EQ(QList<int>({header->sectionSize(0), header->sectionSize(1), header->sectionSize(2),
                          header->sectionSize(3)}),
              QList<int>({120, 100, 100, 80}));
    EXPECT_TRUE(p.toolbarActions().isEmpty());
    emit p.listVoicemails->createContextMenu();
    emit p.listVoicemails->doubleClicked(p.model.index(0, 0));
    EXPECT_TRUE(prompts.menus.isEmpty());
    EXPECT_TRUE(prompts.fileRequests.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The folder's summary and file list are read on a worker.
    EXPECT_EQ(watch.read(), (QStringList{dir.filePath("stored/Manifest.plist"), dir.filePath("stored/Manifest.mbdb")}));
    EXPECT_TRUE(watch.onGuiThread().isEmpty());

    IOSDevice noVoicemail;
    noVoicemail.offlineFolder = dir.filePath("bare");
    noVoicemail.uniqueDeviceId = "bare";
    // A backup without voicemail.db gives exactly one message box and an empty page.
    VoicemailMainForm empty(sources.of(tree.addIOSDeviceNode(noVoicemail)));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("Cannot find voicemail.db."));
    EXPECT_EQ(empty.lbCount->text(), "Total: 0");

    // A folder that is no backup: empty, without a message.
    IOSDevice broken;
    broken.offlineFolder = dir.filePath("nothing");
    broken.uniqueDeviceId = "nothing";
    // A folder that does not exist is not a backup at all: the page stays empty and the box count
    // stays at 1.
    VoicemailMainForm none(sources.of(tree.addIOSDeviceNode(broken)));
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(none.model.rowCount(), 0);
}

// Returns a fixed volume list and counts the calls made on the GUI thread. The counter is atomic
// because worker threads may call it too, and mutable because the override is const.
class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    mutable std::atomic<int> guiThreadQueries{0};
    QList<Volume> localWritableVolumes() const override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++guiThreadQueries;
        return volumes;
    }
};

class IPhoneVoicemail : public BackupToolTest {
protected:
    // Order matters. The volume folder exists and the provider is installed before any page asks
    // for room. The temporary backup root is cleared so no backup from an earlier test is reused.
    // Cloud backup is switched off in the device's backup domain, and the device node is added
    // with its cache folder removed.
    void SetUp() override {
        BackupToolTest::SetUp();
        QDir().mkpath(tmp.filePath("volume"));
        volumes.volumes = {{tmp.filePath("volume"), 100}};
        setVolumeProvider(&volumes);
        clearTempBackupRoot();
        CFType settings = CFType::newDictionary();
        settings.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(false));
        backend->setDomain(kUdid, QStringLiteral("com.apple.mobile.backup"), settings);
        IOSDevice iphone;
        iphone.device = iphone.uniqueDeviceId = kUdid;
        iphone.productVersion = "9.3.5";
        node = tree.addIOSDeviceNode(iphone);
        // record points into the node's own device, so this static_cast relies on addIOSDeviceNode
        // returning an _IOSDeviceItemNode.
        record = &static_cast<_IOSDeviceItemNode*>(node)->device;
        QDir(record->cacheDir()).removeRecursively();
        // Records the status title of each progress dialog. When cancelBackup is set and the title
        // starts with "Backing up", a zero-delay timer clicks Cancel once exec has started the
        // dialog's event loop, so the backup is cancelled while it runs.
        prompts.answer("ProgressForm", [this](QDialog& d) {
            titles << d.findChild<QLabel*>("lbStatus")->text();
            if (cancelBackup && titles.last().startsWith("Backing up"))
                QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("btnCancel")->click(); });
            return d.exec();
        });
    }
    // Undoes SetUp in reverse order: the temporary root is cleared and the provider removed before
    // the base class tears down.
    void TearDown() override {
        clearTempBackupRoot();
        setVolumeProvider(nullptr);
        BackupToolTest::TearDown();
    }
    FakeVolumes volumes;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    IOSDevice* record = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    QStringList titles;
    bool cancelBackup = false;
};

// The first visit is cancelled. It leaves no rows and an invalid backupTime, so the next visit
// backs up again through all four steps. The third visit shows only the loading step, because the
// backup and its manifest stay in the session for the rest of the run.
TEST_F(IPhoneVoicemail, BackedUpOncePerRunAndACancelledBackupLeavesThePageEmpty) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/Voicemail/voicemail.db", dbBytes(kVoicemailDb));
    cancelBackup = true;
    {
        VoicemailMainForm cancelled(sources.of(node));
        EXPECT_EQ(cancelled.model.rowCount(), 0);
        EXPECT_FALSE(sources.session(node)->backupTime.isValid());
    }
    cancelBackup = false;
    titles.clear();
    VoicemailMainForm p(sources.of(node));
    contacttest::grab(&p, "voicemail-iphone.png");
    EXPECT_EQ(titles, (QStringList{"Backing up iPhone data...", "Reading the backup...",
                                   "Reading the backup's file list...", "Loading Voicemail from iPhone..."}));
    EXPECT_EQ(p.lbCount->text(), "Total:2");
    titles.clear();
    VoicemailMainForm again(sources.of(node));
    EXPECT_EQ(titles, QStringList{"Loading Voicemail from iPhone..."});
    EXPECT_EQ(again.model.rowCount(), 2);
}

// The page reads the backup where it was made and neither asks a volume for
// its room nor reads the backup on the GUI thread (a stale network mount or
// a big backup would hang it there), even when the record of the chosen
// volume has gone by the next visit.
TEST_F(IPhoneVoicemail, ReadsTheBackupWhereItWasMadeWithoutAskingVolumesOnTheGuiThread) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/Voicemail/voicemail.db", dbBytes(kVoicemailDb));
    // Only the queries made from here on count.
    volumes.guiThreadQueries = 0;
    BackupReadWatch watch;
    // This page is built and destroyed within one statement; it only leaves its backup in the
    // session.
    EXPECT_EQ(VoicemailMainForm(sources.of(node)).model.rowCount(), 2);
    // The manifest not read (a password not given, say): the next visit reads it.
    sources.session(node)->manifestTime = QDateTime();
    sources.session(node)->backupManifest.reset();
    ASSERT_TRUE(QFile::remove(appDataDir().absoluteFilePath("__quillobarte_iosbk_temp.path")));
    titles.clear();
    VoicemailMainForm again(sources.of(node));
    // There is no "Backing up" step, so the backup itself is not repeated; only the two manifest
    // reads and the loading step come back.
    EXPECT_EQ(titles, (QStringList{"Reading the backup...", "Reading the backup's file list...",
                                   "Loading Voicemail from iPhone..."}));
    EXPECT_EQ(again.model.rowCount(), 2);
    EXPECT_EQ(volumes.guiThreadQueries, 0);
    // Two files at each of two visits give 4 reads.
    EXPECT_EQ(watch.read().size(), 4);  // the summary and the file list, at each visit
    EXPECT_TRUE(watch.onGuiThread().isEmpty()) << watch.onGuiThread().join(' ').toStdString();
}

}  // namespace
