// The messages page of a connected iPhone: the file relay for iOS 5 to 7 and
// an unknown version (an iOS 5 database read by its own reader), the device
// backup for the others, and the iCloud refusal.
#include "ui/messages/SMSMainForm.h"

#include "BackupToolFixture.h"
#include "ContactTestSupport.h"
#include "FakeFileRelayService.h"
#include "FakeSurface.h"
#include "Ios5Fixture.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SmsDbFixture.h"
#include "TestHelpers.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/messages/IOS5MessageDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "platform/VolumeProvider.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/pagebase/DeviceRunSession.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

// The bytes of a device message database: three messages of one chat.
QByteArray ios6Db() {
    // The scratch folder is removed when the function returns, so the bytes are read before then.
    QTemporaryDir scratch;
    {
        smsdb::Writer w{QDir(scratch.path())};
        const qint64 chat = w.chat("c1", {"+15550001"});
        w.message(chat, "+15550001", 1000, "one");
        w.message(chat, "+15550001", 2000, "two");
        // Three messages dated 1000, 2000 and 3000. The tests expect exactly three, shown as
        // "Total: 3".
        w.message(chat, "", 3000, "three", true);
    }
    return testutil::readFile(msgfixture::smsDbPath(QDir(scratch.path())));
}

QByteArray ios5Db() {
    QTemporaryDir scratch;
    const QString path = QDir(scratch.path()).filePath("sms.db");
    {
        ios5fixture::Db db(path);
        // A single old-layout message with id 1 is placed in group 1, and that group gets the same
        // number as its member.
        db.group(db.sms(1, "+447700900001", 5000, "old phone"), 1);
        db.member(1, "+447700900001");
    }
    return testutil::readFile(path);
}

// Returns exactly the list the test sets, which fixes where backups may be written.
class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    QList<Volume> localWritableVolumes() const override { return volumes; }
};

class IPhoneMessages : public BackupToolTest {
protected:
    void SetUp() override {
        BackupToolTest::SetUp();
        QDir().mkpath(tmp.filePath("volume"));
        volumes.volumes = {{tmp.filePath("volume"), 100}};
        setVolumeProvider(&volumes);
        // The temporary backup root is cleared both here and in TearDown, so backups left by other
        // tests never change the counts the tests compare.
        clearTempBackupRoot();
        IOSDevice iphone;
        iphone.device = iphone.uniqueDeviceId = kUdid;
        iphone.deviceName = "Ann's iPhone";
        node = tree.addIOSDeviceNode(iphone);
        record = &static_cast<_IOSDeviceItemNode*>(node)->device;
        // Removing the cache makes the page fetch the database through a road instead of reusing a
        // cached copy.
        QDir(record->cacheDir()).removeRecursively();
        relay = std::make_shared<FakeFileRelayDevice>();
        // Every request for the relay service builds a new fake service over the same shared relay
        // device. Changing relay->files or relay->status later therefore changes what the next
        // page receives.
        backend->addService(QString::fromLatin1(FakeFileRelayService::kName),
                            [this](const QString&) { return std::make_unique<FakeFileRelayService>(relay); });
    }
    void TearDown() override {
        clearTempBackupRoot();
        setVolumeProvider(nullptr);
        BackupToolTest::TearDown();
    }
    std::unique_ptr<SMSMainForm> page() {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(sources.of(node), nullptr, s);
        s->setParent(p.get());
        return p;
    }
    // Stores CloudBackupEnabled in the fake backend's com.apple.mobile.backup domain for this
    // device.
    void setCloudBackup(bool on) {
        CFType settings = CFType::newDictionary();
        settings.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(on));
        backend->setDomain(kUdid, QStringLiteral("com.apple.mobile.backup"), settings);
    }

    FakeVolumes volumes;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    IOSDevice* record = nullptr;
    std::shared_ptr<FakeFileRelayDevice> relay;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(IPhoneMessages, VersionsChooseTheRoad) {
    // Both roads are given the same three-message database, so "Total: 3" holds whichever road a
    // version takes. Only the backup count and backupTime tell the roads apart.
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", ios6Db());
    relay->files = {{QStringLiteral("var/mobile/Library/SMS/sms.db"), ios6Db()}};
    struct Case {
        const char* version;
        bool fileRelay;
    };
    // 7.1.2, an empty version and 5.1 go through the file relay. 8.0 and 4.3 go through a device
    // backup.
    for (const Case& c : {Case{"7.1.2", true}, Case{"", true}, Case{"5.1", true}, Case{"8.0", false}, Case{"4.3", false}}) {
        SCOPED_TRACE(c.version);
        record->productVersion = QString::fromLatin1(c.version);
        // Each pass resets both session times and the cache, so no version reuses the previous
        // case's load.
        sources.session(node)->backupTime = sources.session(node)->manifestTime = QDateTime();
        QDir(record->cacheDir()).removeRecursively();
        const qsizetype backups = tool->backups().size();
        auto p = page();
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
        EXPECT_EQ(p->lbCount->text(), "Total: 3");
        EXPECT_TRUE(p->messageDb().dynamicCast<IOS6MessageDb>());
        // A new backup appears exactly in the cases that do not use the relay.
        EXPECT_EQ(tool->backups().size() > backups, !c.fileRelay);
        EXPECT_EQ(sources.session(node)->backupTime.isValid(), !c.fileRelay);
    }
    // One device backup per connection: the next visit copies from it again.
    const qsizetype backups = tool->backups().size();
    // The loop's last case (4.3) left a device backup in this session. This visit copies from that
    // backup without making another.
    auto again = page();
    EXPECT_EQ(again->lbCount->text(), "Total: 3");
    EXPECT_EQ(tool->backups().size(), backups);
}

TEST_F(IPhoneMessages, AnOldDatabaseIsReadByItsOwnReader) {
    record->productVersion = "5.1.1";
    // On 5.1.1 the relay delivers an iOS 5 layout, and the page reads it with IOS5MessageDb rather
    // than IOS6MessageDb.
    relay->files = {{QStringLiteral("var/mobile/Library/SMS/sms.db"), ios5Db()}};
    auto p = page();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
    EXPECT_TRUE(p->messageDb().dynamicCast<IOS5MessageDb>());
    EXPECT_EQ(p->lbCount->text(), "Total: 1");
    EXPECT_EQ(p->shownMessages().first()->text, "old phone");
}

TEST_F(IPhoneMessages, CloudBackupOnWarnsAndLeavesThePageEmpty) {
    record->productVersion = "8.0";
    // 8.0 would normally take the device backup road. With iCloud backup on, the page stops before
    // making any backup.
    setCloudBackup(true);
    auto p = page();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("iCloud"));
    EXPECT_EQ(p->lbCount->text(), "Total: 0");
    EXPECT_EQ(p->messageDb(), nullptr);
    EXPECT_TRUE(tool->backups().isEmpty());
}

TEST_F(IPhoneMessages, AFailedRelayShowsWhatTheCacheHeld) {
    record->productVersion = "7.0";
    relay->files = {{QStringLiteral("var/mobile/Library/SMS/sms.db"), ios6Db()}};
    // The first visit fills the cache through the relay. The second visit, with the relay
    // refusing, reports the failure but still shows the three cached messages.
    page();
    relay->status = QStringLiteral("Refused");
    boxes.shown.clear();
    auto p = page();
    EXPECT_FALSE(boxes.shown.isEmpty()) << "the loader reports its failure";
    EXPECT_EQ(p->lbCount->text(), "Total: 3");
}

TEST_F(IPhoneMessages, AnUnreadableCacheShowsTheErrorAndNoDatabase) {
    record->productVersion = "7.0";
    // The relay delivers bytes that are not a SQLite database. The page answers with a critical
    // box, no database and a count of zero.
    relay->files = {{QStringLiteral("var/mobile/Library/SMS/sms.db"), QByteArray("not a database at all, but long enough")}};
    auto p = page();
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().icon, QMessageBox::Critical);
    EXPECT_EQ(p->messageDb(), nullptr);
    EXPECT_EQ(p->lbCount->text(), "Total: 0");
}

}  // namespace
