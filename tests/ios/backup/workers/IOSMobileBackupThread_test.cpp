/*
 * Tests the choice of the temporary backup volume (tempBackupRoot and clearTempBackupRoot), the
 * backup and restore workers running against the fake tool and fake device, and the restore error
 * text. BackupRoot calls the volume choice directly, using three temporary volume folders and
 * removing the record file around each test. DeviceBackup and DeviceRestore run workers to their
 * end through workerrun::run and check the boxes, statuses, tool calls and files left behind. The
 * cancel tests drive the form from the test thread while the worker runs.
 */
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/IOSMobileRestoreThread.h"

#include "BackupToolFixture.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "ios/device/IOSDevice.h"
#include "platform/VolumeProvider.h"
#include "gui/Prompts.h"
#include "tests/gui/MessageBoxRecorder.h"
#include "tests/ios/device/CancelAtStep.h"
#include "tests/ios/workers/WorkerRun.h"
#include "tests/shell/StallCancel.h"
#include "tools/ios/BackupFixture.h"

#include <QFileInfo>

#include <atomic>

namespace {

class BackupRoot : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(recordPath());
        // Three volume folders, a, b and c, that the cases offer in different orders and free
        // amounts.
        for (const char* name : {"a", "b", "c"})
            QDir(tmp.path()).mkpath(QString::fromLatin1(name));
    }
    void TearDown() override { QFile::remove(recordPath()); }
    QString vol(const char* name) const { return tmp.filePath(QString::fromLatin1(name)); }
    QString record() const { return QString::fromUtf8(testutil::readFile(recordPath())); }

    QTemporaryDir tmp;
    FakeVolumes volumes;
};

TEST_F(BackupRoot, ChoosesTheRoomiestWritableVolumeOnce) {
    struct Case {
        const char* name;
        QList<Volume> volumes;
        QString chosen;  // "" : the data root
    };
    const QString readOnly = tmp.filePath(QStringLiteral("ro"));
    QDir().mkpath(readOnly);
    // Owner read and execute only, so the folder is not writable for an ordinary user.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // When running as root, mode bits do not stop writes, so the expected choice follows what
    // QFileInfo reports.
    const bool rootBypassesModes = QFileInfo(readOnly).isWritable();
    // b wins with 30 over 20 and 10; on a tie the first listed wins; a free room of 0 or no volume
    // falls back to the data root; missing and unwritable folders are passed over even with 99
    // free.
    const QList<Case> cases{
        {"mostFree", {{vol("a"), 10}, {vol("b"), 30}, {vol("c"), 20}}, vol("b")},
        {"equalFreeFirstWins", {{vol("a"), 30}, {vol("b"), 30}}, vol("a")},
        {"failedQueryNeverWins", {{vol("a"), 0}}, ""},
        {"noVolume", {}, ""},
        {"missingVolumeSkipped", {{tmp.filePath("gone"), 99}, {vol("c"), 1}}, vol("c")},
        {"unwritableSkipped", {{readOnly, 99}, {vol("c"), 1}}, rootBypassesModes ? readOnly : vol("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each case, so each case makes a fresh choice instead of keeping the previous
        // record.
        QFile::remove(recordPath());
        volumes.volumes = c.volumes;
        const QString chosen = c.chosen.isEmpty() ? appDataDir().absolutePath() : c.chosen;
        // The root is a __quillobarte_iosbk_temp folder on the chosen volume, and the record holds
        // the volume path itself.
        EXPECT_EQ(tempBackupRoot(volumes).absolutePath(), chosen + "/__quillobarte_iosbk_temp");
        EXPECT_EQ(record(), chosen);
        // Writability is probed with a file whose name starts with __test, and the probe must be
        // removed afterwards.
        EXPECT_EQ(QDir(chosen).entryList({"__test*"}, QDir::AllEntries), QStringList());  // the probe is gone
    }
}

TEST_F(BackupRoot, KeepsAValidRecordAndRevalidatesIt) {
    struct Case {
        const char* name;
        QByteArray record;
        QString root;  // the volume used afterwards
    };
    // A valid absolute folder is kept, with or without a line end. A relative path, a drive-letter
    // path, a missing folder and a file all fall through to a fresh choice.
    const QList<Case> cases{
        {"validFolder", vol("a").toUtf8(), vol("a")},
        {"validWithLineEnd", vol("a").toUtf8() + "\n", vol("a")},
        {"relative", "a", vol("c")},
        {"driveLetter", "d:/more text", vol("c")},
        {"missingFolder", tmp.filePath("gone").toUtf8(), vol("c")},
        {"notAFolder", recordPath().toUtf8(), vol("c")},
    };
    // Only c is offered, so every rejected record ends with c chosen and recorded.
    volumes.volumes = {{vol("c"), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::writeFile(recordPath(), c.record);
        EXPECT_EQ(tempBackupRoot(volumes).absolutePath(), c.root + "/__quillobarte_iosbk_temp");
        // Trimmed because a kept record may still carry its line end.
        EXPECT_EQ(record().trimmed(), c.root);
    }
}

TEST_F(BackupRoot, ClearDeletesTheRootAndTheRecord) {
    volumes.volumes = {{vol("a"), 5}};
    setVolumeProvider(&volumes);
    // Without an argument, tempBackupRoot uses the provider installed just above.
    const QDir root = tempBackupRoot();
    testutil::writeFile(root.filePath("x/Manifest.mbdb"), "m");
    clearTempBackupRoot();
    setVolumeProvider(nullptr);
    EXPECT_FALSE(root.exists());
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
}

// Every mount is asked for its free room, which can hang on a stale network
// mount: the worker asks, never its constructor on the GUI thread.
TEST_F(DeviceBackup, ChoosesTheVolumeInTheWorker) {
    ProgressForm form({});
    IOSMobileBackupThread thread(&device, &form);
    // Constructing the worker alone must leave the query count at 0.
    EXPECT_EQ(volumes.queries, 0);
}

TEST_F(DeviceBackup, BacksTheDeviceUpIntoItsUdidFolder) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", "messages");
    tool->setOutput("", "", 0, 300);
    const workerrun::Outcome r = backup();
    EXPECT_TRUE(r.succeeded);
    EXPECT_TRUE(r.boxes.isEmpty());
    EXPECT_TRUE(r.statuses.contains("Loading data from Device..."));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("Progress:0%")));
    // The finished backup is reusable because it carries the same version, 9.3.5.
    EXPECT_TRUE(IOSMobileBackupThread::isReusable(QDir(backupFolder()), "9.3.5"));
    const QString hashed = hashedFileName("HomeDomain", "Library/SMS/sms.db");
    // Each device file is stored in the udid folder under its hashed name.
    EXPECT_EQ(testutil::readFile(backupFolder() + "/" + hashed), "messages");
}

TEST_F(DeviceBackup, ReuseRule) {
    BackupFixture fx;
    fx.device.udid = kUdid;
    fx.addFile("HomeDomain", "Library/kept", "k");
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> spoil;
        bool kept;
    };
    // Each case spoils one part of a finished backup: another version, a missing Manifest.mbdb or
    // Status.plist, an unfinished snapshot, or an unreadable plist.
    const QList<Case> cases{
        {"finishedSameVersion", [](const QString&) {}, true},
        {"otherVersion", [&](const QString& f) { BackupFixture o = fx; o.device.productVersion = "9.3.4"; o.write(f); }, false},
        {"noMbdb", [](const QString& f) { QFile::remove(f + "/Manifest.mbdb"); }, false},
        {"noStatus", [](const QString& f) { QFile::remove(f + "/Status.plist"); }, false},
        {"unfinished", [](const QString& f) {
             CFType s = CFType::newDictionary();
             s.set(QStringLiteral("SnapshotState"), CFType::fromString("uploading"));
             testutil::writeFile(f + "/Status.plist", s.toPlistData(1));
         }, false},
        {"malformedStatus", [](const QString& f) { testutil::writeFile(f + "/Status.plist", "<plist"); }, false},
        {"malformedManifest", [](const QString& f) { testutil::writeFile(f + "/Manifest.plist", "\x00\x01"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared and rewritten for each case, since the previous case's backup leaves a finished
        // backup in the folder.
        removeDirRecursively(backupFolder());
        fx.write(backupFolder());
        c.spoil(backupFolder());
        EXPECT_EQ(IOSMobileBackupThread::isReusable(QDir(backupFolder()), "9.3.5"), c.kept);
        ASSERT_TRUE(backup().succeeded);
        // A kept backup reaches the tool, which only brings it up to date.
        EXPECT_EQ(tool->backups().last(), kUdid + (c.kept ? " incremental" : " full"));
    }
}

TEST_F(DeviceBackup, FailureDeletesTheBackupAndEscapesTheText) {
    BackupFixture fx;
    fx.device.udid = kUdid;
    fx.write(backupFolder());  // a finished backup, kept for the tool
    // The tool prints HTML-like text on its standard output.
    tool->setOutput("<b>ERROR</b> & more\n", "", 0);
    const workerrun::Outcome r = backup();
    EXPECT_FALSE(r.succeeded);
    ASSERT_EQ(r.boxes.size(), 1);
    // The output is HTML-escaped, its line end becomes <br/>, and the restart note follows.
    EXPECT_TRUE(r.boxes[0].contains("<br/>&lt;b&gt;ERROR&lt;/b&gt; &amp; more<br/>"
                                    "<br/><br/>Note: You can restart your device to try again."));
    // The whole folder is removed, including the finished backup written above.
    EXPECT_FALSE(QFileInfo::exists(backupFolder()));
}

TEST_F(DeviceBackup, NoToolIsAFailure) {
    // Points the worker at a missing program; TearDown unsets the variable afterwards.
    qputenv("QUILLOBARTE_BACKUP_TOOL", "/nonexistent/tool");
    const workerrun::Outcome r = backup();
    EXPECT_FALSE(r.succeeded);
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_TRUE(r.boxes[0].contains("<br/><br/>can not start AppleMobileBackup process."
                                    "<br/><br/>Note: You can restart your device to try again."));
}

TEST_F(DeviceBackup, AMalformedUdidIsRefusedAndNothingDeleted) {
    // ".." as a folder name would resolve to the parent of the udid folders.
    device.uniqueDeviceId = "..";
    const QString parent = vol() + "/__quillobarte_iosbk_temp";
    testutil::writeFile(parent + "/other/keep", "k");
    const workerrun::Outcome r = backup();
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.boxes.value(0).contains("invalid device id."));
    // The sibling folder survives and the tool is never called, so the refusal comes before any
    // deletion.
    EXPECT_TRUE(QFileInfo::exists(parent + "/other/keep"));
    EXPECT_TRUE(tool->calls().isEmpty());
}

TEST_F(DeviceBackup, ADeviceWhoseBackupCannotBeReadIsRefusedBeforeTheBackup) {
    BackupFixture fx;
    fx.device.udid = kUdid;
    fx.write(backupFolder());
    const auto before = QDir(backupFolder()).entryList(QDir::Files);
    // Every listed version from 10.0 up is refused, the tool is not called, and the files in the
    // folder stay as they were.
    for (const char* version : {"10.0", "10.3.3", "17.4.1"}) {
        SCOPED_TRACE(version);
        device.productVersion = QString::fromLatin1(version);
        const workerrun::Outcome r = backup();
        EXPECT_FALSE(r.succeeded);
        ASSERT_EQ(r.boxes.size(), 1);
        EXPECT_TRUE(r.boxes[0].contains("this backup format is not supported"));
        EXPECT_TRUE(tool->calls().isEmpty());
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), before);
    }
}

TEST_F(DeviceBackup, CancelKillsTheToolAndLeavesThePartialBackup) {
    tool->setOutput("", "", 0, 2 * testutil::kPatienceMs);  // ends in time only if killed
    QElapsedTimer timer;
    const workerrun::Outcome r = backup([&](ProgressForm& form) {
        // Cancel is pressed only once the tool has been called, so it reaches a running tool.
        testutil::waitUntil([&] { return !tool->calls().isEmpty(); });
        timer.start();
        QMetaObject::invokeMethod(&form, "cancel");  // the Cancel button
    });
    // Measured from Cancel. The tool would run twice the patience, so ending within it shows the
    // tool was killed.
    EXPECT_LT(timer.elapsed(), testutil::kPatienceMs);
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.boxes.isEmpty());
}

// A hung tool that ignores SIGTERM: Cancel still ends the worker (SIGKILL
// after the grace period), and the page waits for that with its event loop
// turning.
TEST_F(DeviceBackup, CancelEndsAToolThatIgnoresSigterm) {
    tool->setIgnoreTerm(true);
    tool->setOutput("", "", 0, 600000);
    ProgressForm form({});
    IOSMobileBackupThread worker(&device, &form);
    const stallcancel::Outcome out =
        stallcancel::cancelWhenStalled(form, worker, [&] { return !tool->calls().isEmpty(); });
    EXPECT_TRUE(out.cancelPressed);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.boxes.isEmpty()) << out.boxes.join(QLatin1Char('\n')).toStdString();
}

class DeviceRestore : public DeviceBackup {
protected:
    workerrun::Outcome restore() {
        // The restore reads its backup from the temporary root on the same volume.
        const QDir root(vol() + "/__quillobarte_iosbk_temp");
        return workerrun::run(
            [this, root](ProgressForm* f) { return std::make_unique<IOSMobileRestoreThread>(&device, root, f); });
    }
};

// A slow iPhone: Cancel while it answers a step of the estimate read before
// the tool (its lockdown session) lets that step end, asks the device
// nothing more and never starts the tool; the dialog that comes back
// meanwhile says that it waits for the iPhone.
TEST_F(DeviceRestore, CancelDuringTheEstimateReadStartsNoTool) {
    const QDir root(vol() + "/__quillobarte_iosbk_temp");
    // The same scenario runs for both workers, each on a fresh form and a cleared call log.
    const QList<std::pair<const char*, std::function<std::unique_ptr<QThread>(ProgressForm*)>>> runs = {
        {"backup", [this](ProgressForm* f) { return std::make_unique<IOSMobileBackupThread>(&device, f); }},
        {"restore", [this, root](ProgressForm* f) { return std::make_unique<IOSMobileRestoreThread>(&device, root, f); }},
    };
    for (const auto& [name, make] : runs) {
        SCOPED_TRACE(name);
        backend->clearCalls();
        MessageBoxRecorder boxes;
        ProgressForm form(QStringLiteral("Backing up..."));
        const std::unique_ptr<QThread> worker = make(&form);
        // Cancels at the first startSession call the worker makes on this device.
        CancelAtStep cancel(*backend, kUdid, QStringLiteral("startSession"), 1);
        cancel.watch(form);
        // runUnderDialog returning false means the worker did not succeed.
        EXPECT_FALSE(runUnderDialog(form, *worker));
        EXPECT_TRUE(cancel.onlyTheStepEnded()) << cancel.stepsAfter().join(u' ').toStdString();
        EXPECT_EQ(cancel.statusShownAgain, QStringLiteral("Waiting for the iPhone to finish its current step..."));
        EXPECT_TRUE(tool->calls().isEmpty());
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

TEST_F(DeviceRestore, RestoresTheBackupToTheDevice) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", "before");
    tool->setDeviceFile(kUdid, "CameraRollDomain", "Media/gone.jpg", "not in the backup");
    tool->setDeviceInfo(kUdid, "name", "Kept");
    BackupFixture fx;
    fx.device.udid = kUdid;
    fx.addFolder("HomeDomain", "Library");
    fx.addFile("HomeDomain", "Library/SMS/sms.db", "merged");
    fx.write(backupFolder());
    const workerrun::Outcome r = restore();
    EXPECT_TRUE(r.succeeded);
    EXPECT_TRUE(r.statuses.contains("Transferring data to Device..."));
    // The tool received the backup's version of the file.
    EXPECT_EQ(testutil::readFile(tool->restoredFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db")), "merged");
    // The fifth argument of the tool's first call selects the restore.
    EXPECT_EQ(tool->calls().value(0).value(4), "restore");
    // The device holds exactly the backup now and restarts once.
    EXPECT_EQ(testutil::readFile(tool->deviceFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db")), "merged");
    // A domain absent from the backup is gone from the device, while device.ini stays.
    EXPECT_FALSE(tool->deviceFolder(kUdid).exists("CameraRollDomain"));
    EXPECT_TRUE(tool->deviceFolder(kUdid).exists("device.ini"));
    // The restart log holds one line with the udid.
    EXPECT_EQ(testutil::readFile(tool->deviceFolder(kUdid).filePath("../../restarts.txt")), kUdid.toUtf8() + "\n");
}

TEST_F(DeviceRestore, FailureKeepsTheBackupAndTheDevice) {
    tool->setDeviceFile(kUdid, "HomeDomain", "Library/SMS/sms.db", "before");
    BackupFixture fx;
    fx.device.udid = kUdid;
    fx.write(backupFolder());
    // The tool exits with 1 and reports a need of 2147483648 bytes, which is 2 GB.
    tool->setOutput("", "ErrorCode 105: Insufficient free disk space on device to restore (1000 of 2147483648)\n", 1);
    const workerrun::Outcome r = restore();
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.boxes.value(0).contains("<br/><br/>2 GB free disk space on your device is required"));
    EXPECT_TRUE(QFileInfo::exists(backupFolder() + "/Manifest.mbdb"));
    EXPECT_EQ(testutil::readFile(tool->deviceFolder(kUdid).filePath("HomeDomain/Library/SMS/sms.db")), "before");
    // A failed restore does not restart the device.
    EXPECT_FALSE(tool->deviceFolder(kUdid).exists("../../restarts.txt"));
}

TEST(RestoreErrorText, TellsWhatToDo) {
    const QString note = "<br/><br/>Note: You can restart your device to try again.";
    const QString space = " GB free disk space on your device is required restore data.  Please remove some camera "
                          "roll videos from your device to computer to free up disk space first and then try again.";
    const struct {
        const char* name;
        const char* output;
        QString text;  // "tip": the Find My iPhone tip
    } cases[] = {
        {"findMyIPhoneAnyCase", "ERROR: find my iphone MUST be disabled", "tip"},
        {"freeSpace2GB", "Insufficient free disk space on device to restore (1000 bytes needed 2147483648)", "2" + space},
        {"freeSpaceHalfGB", "insufficient FREE disk space on device to restore (1 of 536870912)", "0.5" + space},
        {"bothTipWins", "Find My iPhone must be disabled. Insufficient free disk space on device to restore (1 x 2)",
         "tip"},
        {"bracketsEscaped", "ERROR <x> \"q\"", "ERROR &lt;x&gt; &quot;q&quot;" + note},
        {"noSecondNumber", "Insufficient free disk space on device to restore (1000)",
         "Insufficient free disk space on device to restore (1000)" + note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = IOSMobileRestoreThread::errorText(c.output).html();
        if (c.text == "tip") {
            EXPECT_TRUE(text.startsWith("Please follow "));
            EXPECT_TRUE(text.contains(" this tutorial"));
            EXPECT_TRUE(text.endsWith(" to disable &quot;Find my iPhone&quot; first and then restart your iPhone to "
                                      "try again.<br/><br/>"));
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
