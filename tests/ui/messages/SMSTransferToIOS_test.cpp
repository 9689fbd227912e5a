// The messages page's transfer to an iPhone against the fake device and the
// fake backup tool: every exit of the road and a whole run.
#include "ui/messages/SMSMainForm.h"

#include "BackupToolFixture.h"
#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SmsDbFixture.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "core/MsgMessage.h"
#include "ios/device/IOSDevice.h"
#include "platform/VolumeProvider.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "tests/ios/backup/BackupReadWatch.h"
#include "tests/ios/messages/MsgFixture.h"

#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace {

// A volume provider that reports exactly the list the test puts in volumes; SetUp gives it one
// entry at volume(), so that folder is the only local writable volume the page can be offered.
class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    QList<Volume> localWritableVolumes() const override { return volumes; }
};

// Reads every message text of a database opened read-only, ordered by date and then by ROWID, so
// rows that share a date still come back in insertion order.
QStringList messageTexts(const QString& db) {
    Sqlite3DB conn;
    conn.openThrow(db, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = conn.queryThrow(Sqlite3Sql("select text from message order by date, ROWID"));
    QStringList texts;
    while (c.moveNext())
        texts << c.getText(0);
    return texts;
}

// Each test gets an iPhone holding one message of its own, a local database of ten messages as the
// page's source, and that iPhone as the only iOS device node. steps counts progress dialogs from
// 1, cancelAt picks the dialog whose Cancel is clicked, and beforeStep and afterStep hook into a
// given step.
class TransferToIOS : public BackupToolTest {
protected:
    void SetUp() override {
        BackupToolTest::SetUp();
        // A leftover of this file in the app data folder is removed before the test and again in
        // TearDown, so no run starts with one from an earlier run.
        QFile::remove(appDataDir().absoluteFilePath(QStringLiteral("__quillobarte_iosbk_temp.path")));
        QDir().mkpath(volume());
        volumes.volumes = {{volume(), 100}};
        setVolumeProvider(&volumes);

        // The iPhone holds one message of its own.
        {
            smsdb::Writer w{QDir(tmp.filePath("iphone"))};
            w.message(w.chat("SMS;-;+15550009", {"+15550009"}), "+15550009", 100, "iphone own");
        }
        // The fake tool serves these database bytes as the device's HomeDomain file, so a backup
        // of kUdid holds the single "iphone own" message.
        tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db",
                            testutil::readFile(msgfixture::smsDbPath(tmp.filePath("iphone"))));
        tool->setDeviceInfo(kUdid, "productVersion", "7.1.2");

        // A local database of ten messages with one correspondent.
        const QString local = tmp.filePath("local_databases/Home");
        {
            smsdb::Writer w{QDir(local)};
            const qint64 chat = w.chat("SMS;-;+15550001", {"+15550001"});
            // Dates 1000 to 1009 put "local 0" to "local 9" in that order, all after the iPhone's
            // own message at date 100.
            for (int i = 0; i < 10; ++i)
                w.message(chat, "+15550001", 1000 + i, QStringLiteral("local %1").arg(i));
        }
        source = tree.addLocalDbNode(QDir(local), {});

        IOSDevice iphone;
        // kUdid is both device and unique id, so the tool calls, the device files and
        // backupFolder() all key on the same id.
        iphone.device = iphone.uniqueDeviceId = kUdid;
        iphone.deviceName = "Ann's iPhone";
        iphone.productType = "iPhone5,2";
        iphone.productVersion = "7.1.2";
        target = &tree.addIOSDeviceNode(iphone)->device;

        prompts.answer("DataSourceSelForm", [](QDialog&) { return int(QDialog::Accepted); });
        // steps grows before anything else, so the first dialog is step 1. beforeStep runs before
        // the dialog's work; a cancelled step returns 0 without exec, so its work never runs;
        // afterStep sees what exec left behind.
        prompts.answer("ProgressForm", [this](QDialog& d) {
            ++steps;
            if (beforeStep)
                beforeStep(steps);
            if (steps == cancelAt) {
                d.findChild<QPushButton*>("btnCancel")->click();
                return 0;
            }
            const int r = d.exec();
            if (afterStep)
                afterStep(steps);
            return r;
        });
        // Three Yes answers for the questions the page asks on the way; rows that must refuse
        // replace them with a single No.
        boxes.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    }
    void TearDown() override {
        // The provider is a member of this fixture, so it is taken back before the fixture is
        // destroyed.
        setVolumeProvider(nullptr);
        QFile::remove(appDataDir().absoluteFilePath(QStringLiteral("__quillobarte_iosbk_temp.path")));
        BackupToolTest::TearDown();
    }

    // A fresh page for the source node; the surface is parented to the page, so it is deleted with
    // it.
    std::unique_ptr<SMSMainForm> page() {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(sources.of(source), nullptr, s);
        s->setParent(p.get());
        return p;
    }
    QString volume() const { return tmp.filePath(QStringLiteral("volume")); }
    // The folder the backup of kUdid is written to on the volume; manifestUnreadable overwrites
    // the manifest in it.
    QString backupFolder() const { return volume() + "/__quillobarte_iosbk_temp/" + kUdid; }
    // Counts logged tool calls having command as a whole argument; each matching call adds 1, and
    // the tests compare counts taken before and after.
    int toolRuns(const QString& command) const {
        int n = 0;
        for (const QStringList& call : tool->calls())
            n += call.contains(command);
        return n;
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const ShownBox& b : boxes.shown)
            texts << b.text;
        return texts;
    }

    FakeVolumes volumes;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* source = nullptr;
    IOSDevice* target = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    // Number of progress dialogs started in the current transfer.
    int steps = 0;
    int cancelAt = 0;
    std::function<void(int)> beforeStep, afterStep;
};

TEST_F(TransferToIOS, EachExitEndsTheRoadThere) {
    const QString restoredDb = tool->restoredFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db");
    struct Exit {
        const char* name;
        std::function<void()> setup;
        QString box;  // text the last box contains; "" none
        int steps;    // progress dialogs run
        int backups;
        int restores = 0;  // tool runs that restore (a failing one included)
    };
    // Rows go in the order the road reaches them: 0 steps before any dialog, 1 for the checks
    // after the settings read, 2 the backup, 4 the cache copy, 5 the merge, 6 the restore.
    const QList<Exit> exits{
        {"noDeviceChosen",
         [&] { prompts.answer("DataSourceSelForm", [](QDialog&) { return int(QDialog::Rejected); }); }, "", 0, 0},
        {"iOS5", [&] { target->productVersion = "5.1.1"; }, "Only iOS 6 or above is supported.", 0, 0},
        {"iCloudOn",
         [&] {
             // iCloud backup switched on in the device's backup settings must stop the road after
             // the first dialog.
             CFType s = CFType::newDictionary();
             s.set("CloudBackupEnabled", CFType::fromBool(true));
             backend->setDomain(kUdid, "com.apple.mobile.backup", s);
         },
         "iCloud", 1, 0},
        {"encryptedBackups",
         [&] {
             CFType s = CFType::newDictionary();
             s.set("WillEncrypt", CFType::fromBool(true));
             backend->setDomain(kUdid, "com.apple.mobile.backup", s);
         },
         "Encrypt iPhone backup", 1, 0},
        {"noToIPad",
         [&] {
             // An iPad target with the question answered No ends after the first dialog.
             target->productType = "iPad3,4";
             boxes.answers = {QMessageBox::No};
         },
         "only to an iPad/iPod", 1, 0},
        {"noToFindMyIphone", [&] { boxes.answers = {QMessageBox::No}; }, "Find My iPhone", 1, 0},
        {"settingsReadCancelled", [&] { cancelAt = 1; }, "", 1, 0},
        {"backupCancelled", [&] { cancelAt = 2; }, "Find My iPhone", 2, 0},  // cancelled before the tool started
        {"manifestUnreadable",
         [&] {
             // After the backup dialog the manifest is replaced with junk, so the next step cannot
             // read it; the row expects one backup run and a critical box.
             afterStep = [&](int step) {
                 if (step == 2)
                     testutil::writeFile(backupFolder() + "/Manifest.mbdb", "not an index");
             };
         },
         "", 3, 1},
        {"cacheCopyCancelled", [&] { cancelAt = 4; }, "Find My iPhone", 4, 1},
        {"mergeWithoutKnownConversation", [&] { /* set below */ }, "No message for recovering. Only found 10", 5, 1},
        {"restoreFailed",
         [&] {
             // Just before the sixth dialog the fake tool is set to fail with exit code 1, so the
             // restore runs once and fails.
             beforeStep = [&](int step) {
                 if (step == 6)
                     tool->setOutput("", "ErrorCode 105: restore failed", 1);
             };
         },
         "", 6, 1, 1},
    };
    // All rows share one fixture, so every pass first puts the boxes, counters, hooks, device,
    // backup settings, tool output and selection answer back to a working run.
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.name);
        auto p = page();
        boxes.shown.clear();
        boxes.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
        steps = cancelAt = 0;
        beforeStep = afterStep = nullptr;
        target->productType = "iPhone5,2";
        target->productVersion = "7.1.2";
        backend->setDomain(kUdid, "com.apple.mobile.backup", CFType::newDictionary());
        tool->setOutput("", "", 0);
        prompts.answer("DataSourceSelForm", [](QDialog&) { return int(QDialog::Accepted); });
        // Removed each pass so the later check proves this row itself restored nothing.
        QFile::remove(restoredDb);
        const int backupsBefore = toolRuns("backup");
        const int restoresBefore = toolRuns("restore");
        e.setup();
        QList<_MsgMessage*> list = p->shownMessages();
        // For this row every shown message loses its conversation, so the merge finds none of the
        // 10 it can use.
        if (QString(e.name) == "mergeWithoutKnownConversation")
            for (_MsgMessage* m : list)
                m->chat = nullptr;
        p->transferToIOS(&list);

        EXPECT_EQ(steps, e.steps);
        EXPECT_EQ(toolRuns("backup") - backupsBefore, e.backups);
        EXPECT_EQ(toolRuns("restore") - restoresBefore, e.restores);
        EXPECT_FALSE(QFileInfo::exists(restoredDb));
        // noDeviceChosen is the only empty-box row that demands no box at all; the other empty-box
        // rows leave the text unchecked.
        if (e.box.isEmpty() && QString(e.name) == "noDeviceChosen") {
            EXPECT_TRUE(boxes.shown.isEmpty());
        } else if (!e.box.isEmpty()) {
            ASSERT_FALSE(boxes.shown.isEmpty());
            EXPECT_TRUE(boxes.shown.last().text.contains(e.box)) << boxes.shown.last().text.toStdString();
        }
        if (QString(e.name) == "manifestUnreadable") {
            ASSERT_FALSE(boxes.shown.isEmpty());
            EXPECT_EQ(boxes.shown.last().icon, QMessageBox::Critical);
        }
        // No exit may end with the success text.
        for (const QString& t : boxTexts())
            EXPECT_FALSE(t.contains("Successfully recovered"));
    }
}

// Messages 1, 4 and 8 lose their conversation, so 7 of 10 go in and 3 are reported as left out.
TEST_F(TransferToIOS, MergesKeepingTheIphonesOwnAndCountsTheLeftOut) {
    BackupReadWatch watch;
    auto p = page();
    QList<_MsgMessage*> list = p->shownMessages();
    ASSERT_EQ(list.size(), 10);
    for (int i : {1, 4, 8})
        list[i]->chat = nullptr;  // no known conversation
    p->transferToIOS(&list);

    // A whole run passes all six progress dialogs.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(toolRuns("restore"), 1);
    // The fresh backup's summary and file list are read on a worker.
    EXPECT_EQ(watch.read().size(), 2);
    EXPECT_TRUE(watch.onGuiThread().isEmpty()) << watch.onGuiThread().join(' ').toStdString();
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully recovered 7 new messages to iPhone (messages it already had are not counted). 3 messages "
              "with unknown contact info can't be recovered. Please right click the messages to set contact info to "
              "try again.");
    const QStringList restored =
        messageTexts(tool->restoredFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db"));
    // The iPhone's own message comes first by its date of 100, then the local ones without 1, 4
    // and 8.
    EXPECT_EQ(restored, (QStringList{"iphone own", "local 0", "local 2", "local 3", "local 5", "local 6", "local 7",
                                     "local 9"}));

    // All known: the one-count text, counting only what the iPhone did not
    // have yet; a repeat adds nothing.
    auto again = page();
    QList<_MsgMessage*> all = again->shownMessages();
    // On the second page all ten are known; 7 already reached the iPhone in the first restore, so
    // the first pass adds 3 and the repeat 0.
    for (const char* added : {"3", "0"}) {
        boxes.shown.clear();
        boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};
        again->transferToIOS(&all);
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.last().text, QStringLiteral("Successfully recovered %1 new messages to iPhone (messages "
                                                          "it already had are not counted).")
                                               .arg(added));
    }
    // The iPhone's own message plus all ten local ones.
    EXPECT_EQ(messageTexts(tool->restoredFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db")).size(), 11);
}

// An iPhone database without the item_type column cannot take system messages, so a message with
// an item type is left out and counted.
TEST_F(TransferToIOS, SystemMessagesTheIphoneCannotHoldAreTold) {
    {
        smsdb::Writer w{QDir(tmp.filePath("old-iphone"))};
        w.message(w.chat("SMS;-;+15550009", {"+15550009"}), "+15550009", 100, "iphone own");
    }
    const QString db = msgfixture::smsDbPath(tmp.filePath("old-iphone"));
    {
        Sqlite3DB conn;
        conn.openThrow(db, Sqlite3DB::ReadWrite);
        // Dropping the column makes the copy served to the fake tool look like that older
        // database.
        conn.executeThrow(Sqlite3Sql("alter table message drop column item_type"));
    }
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", testutil::readFile(db));
    auto p = page();
    QList<_MsgMessage*> list = p->shownMessages();
    // 9 of 10 messages are then recovered, and 1 is reported as left out.
    list[4]->item_type = 2;  // a group's name changed
    p->transferToIOS(&list);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully recovered 9 new messages to iPhone (messages it already had are not counted). System "
              "messages left out: 1 (the iPhone's message database cannot hold them).");
}

TEST_F(TransferToIOS, AnIphoneThatLeavesAndRejoinsDuringTheRestoreLeavesThePageWorking) {
    auto p = page();
    // Copied before the node goes, because target points into the node's own device.
    IOSDevice again = *target;
    // Runs before the fourth dialog of the first transfer only.
    beforeStep = [&](int step) {
        if (step != 4)
            return;
        // The restore restarts the phone: its node goes and a new one comes.
        for (AbsTreeItemModel::_ItemNode* child : tree.devicesRoot->children)
            if (child->type == NodeIOSDevice) {
                tree.removeNode(child);
                break;
            }
        // target now follows the new node, so the fixture no longer points into the removed one.
        target = &tree.addIOSDeviceNode(again)->device;
    };
    QList<_MsgMessage*> list = p->shownMessages();
    p->transferToIOS(&list);
    EXPECT_EQ(toolRuns("restore"), 1);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully recovered 10 new messages to iPhone (messages it already had are not counted).");
    // The page goes on with the node that came back.
    EXPECT_TRUE(p->entries(Place::Toolbar)[1].enabled);
    // The second transfer runs without swapping the node, and two Yes answers are enough for it.
    beforeStep = nullptr;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};
    p->transferToIOS(&list);
    // The second transfer reaches the restore again with the node that came back.
    EXPECT_EQ(toolRuns("restore"), 2);
}

}  // namespace
