// The backup settings check and the backup manifest of an iOS device.
#include "ui/pagebase/iosdevicehelpers.h"
#include "ui/pagebase/DeviceRunSession.h"

#include "IosFixture.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "TestHelpers.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/backupfile.h"
#include "ios/backup/mbdb.h"
#include "ui/pagebase/PasscodeDlg.h"
#include "ios/device/IOSDevice.h"
#include "tests/ios/backup/BackupReadWatch.h"
#include "tests/shell/StallCancel.h"
#include "tools/ios/BackupFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// The warning text is compared whole, so any change to the message must be made here too; its
// picture is one of the two that BackupPictures checks are in the resources.
const QString kCloud = QStringLiteral(
    "Failed to transfer data to device. Please turn off iCloud backup on your iPhone to try again.<br/><br/>"
    "<img src=\":res/close_icloudbk.jpg\"/>");
const QString kEncrypt = QStringLiteral(
    "Failed to transfer data to device. Your iTunes backup is encrypted. Please run iTunes on computer and then "
    "uncheck \"Encrypt iPhone backup\" option to try again.<br/><br/><img src=\":res/close_itunesbkenc.jpg\"/>");

// One row of the settings check: what the device reports, which settings the caller asks to check,
// and the single warning expected.
struct SettingsCase {
    const char* name;
    bool cloudOn, encryptOn;  // the device's settings
    // These are the flags passed to checkBackupSettings; a setting that is on is warned about only
    // when its flag is set.
    bool checkCloud, checkEncrypt;
    QString box;  // the one warning shown; empty: none, the check passes
};

class BackupSettings : public IosFixture, public ::testing::WithParamInterface<SettingsCase> {};

// Writes both keys into the fake device's com.apple.mobile.backup domain, then expects the check
// to return true exactly when no warning is expected. With both settings on and both checked, only
// kCloud appears, so cloud is tested first and the check stops at the first setting in the way.
TEST_P(BackupSettings, WarnsOnceForTheFirstSettingInTheWay) {
    const SettingsCase& c = GetParam();
    CFType settings = CFType::newDictionary();
    settings.set(QStringLiteral("CloudBackupEnabled"), CFType::fromBool(c.cloudOn))
        .set(QStringLiteral("WillEncrypt"), CFType::fromBool(c.encryptOn));
    backend->setDomain(kUdid, QStringLiteral("com.apple.mobile.backup"), settings);
    MessageBoxRecorder boxes;
    IOSDevice device;
    device.device = kUdid;
    // The fourth argument is passed as null in every call here.
    EXPECT_EQ(iosdevicehelpers::checkBackupSettings(device, c.checkCloud, c.checkEncrypt, nullptr), c.box.isEmpty());
    if (c.box.isEmpty()) {
        EXPECT_TRUE(boxes.shown.isEmpty());
    } else {
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown[0].text, c.box);
    }
}

// cloudNotAskedFor has iCloud on but unchecked, so the encryption warning is the one shown.
// encryptionNotAskedFor has only encryption on and unchecked, so the check passes.
INSTANTIATE_TEST_SUITE_P(
    Helpers, BackupSettings,
    ::testing::Values(SettingsCase{"bothOnOnlyCloudWarned", true, true, true, true, kCloud},
                      SettingsCase{"encryptedOnly", false, true, true, true, kEncrypt},
                      SettingsCase{"cloudNotAskedFor", true, true, false, true, kEncrypt},
                      SettingsCase{"encryptionNotAskedFor", false, true, true, false, {}},
                      SettingsCase{"bothOff", false, false, true, true, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// Three ways of getting no settings all pass silently: a device that is not attached, a session
// start that fails, and a device whose settings dictionary is empty.
TEST_F(BackupSettings, UnreachableDeviceOrNoSettingsPasses) {
    MessageBoxRecorder boxes;
    IOSDevice gone;
    gone.device = QStringLiteral("not-attached");
    EXPECT_TRUE(iosdevicehelpers::checkBackupSettings(gone, true, true, nullptr));
    FakeDeviceScript refusing;
    // A nonzero session start result makes the attached device refuse, so this case differs from
    // the absent device above.
    refusing.startSessionResult = -9;
    backend->setScript(kUdid, refusing);
    IOSDevice device;
    device.device = kUdid;
    EXPECT_TRUE(iosdevicehelpers::checkBackupSettings(device, true, true, nullptr));
    // Clears the refusing script so the next lookup reaches the settings domain of the bare device
    // added below.
    backend->setScript(kUdid, FakeDeviceScript());
    backend->addDevice(QStringLiteral("bare"), CFType::newDictionary());
    backend->attach(QStringLiteral("bare"));
    device.device = QStringLiteral("bare");
    EXPECT_TRUE(iosdevicehelpers::checkBackupSettings(device, true, true, nullptr));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A device that stops answering the settings read: the GUI keeps turning
// under the check's dialog and the read runs off the GUI thread. Its wait
// cannot be broken, so Cancel fails the check at once, without a box and
// with nothing modal left, while the device still stalls; a check of that
// device meanwhile waits under its own dialog for that same read and takes
// its answer.
TEST_F(BackupSettings, CancelLeavesAStalledReadBehindAndTheNextCheckWaitsForIt) {
    // Atomics, because beforeStep runs on the worker that does the read while the GUI thread polls
    // these flags.
    std::atomic<bool> waiting{false}, released{false}, stallEnded{false}, onGuiThread{false};
    FakeDeviceScript script;
    // Only the copyValue step stalls. It records its thread, reports that it is waiting, and
    // blocks until the second check releases it.
    script.beforeStep = [&](const QString& step) {
        if (!step.startsWith(QLatin1String("copyValue")))
            return;
        onGuiThread = QThread::currentThread() == qApp->thread();
        waiting = true;
        testutil::waitUntil([&] { return released.load(); });
        stallEnded = true;
    };
    backend->setScript(kUdid, script);
    MessageBoxRecorder boxes;
    PromptScript prompts;
    stallcancel::Outcome out;
    // Presses Cancel once the read is seen waiting, and counts the event-loop ticks while the read
    // stays stalled.
    prompts.answer("ProgressForm", [&](QDialog& d) {
        return stallcancel::execCancellingWhenStalled(d, [&] { return waiting.load(); }, out);
    });
    IOSDevice device;
    device.device = kUdid;
    EXPECT_FALSE(iosdevicehelpers::checkBackupSettings(device, true, true, nullptr));
    EXPECT_TRUE(out.cancelPressed);
    // At least five ticks during the stall show that the dialog's event loop kept running while
    // the worker was blocked.
    EXPECT_GE(out.ticksWhileStalled, 5);
    EXPECT_FALSE(onGuiThread);
    // stallEnded is still false here, which proves the first check returned without waiting for
    // the device.
    EXPECT_FALSE(stallEnded) << "the check waited for the device after Cancel";
    EXPECT_EQ(dialogsRunning(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(boxes.shown.isEmpty());

    QString secondTitle;
    // The second dialog frees the stalled read on its first turn of the event loop, so the second
    // check ends only through the first read's answer.
    prompts.answer("ProgressForm", [&](QDialog& d) {
        secondTitle = d.findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
        QTimer::singleShot(0, &d, [&] { released = true; });
        return d.exec();
    });
    // The fixture's iPhone has iCloud backup on.
    EXPECT_FALSE(iosdevicehelpers::checkBackupSettings(device, true, true, nullptr));
    EXPECT_EQ(secondTitle, QStringLiteral("Reading the iPhone's backup settings..."));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, kCloud);
    // A single copyValue call proves the second check waited for the stalled read instead of
    // starting a new one.
    EXPECT_EQ(backend->calls(kUdid).filter(QStringLiteral("copyValue com.apple.mobile.backup")).size(), 1);
    // The stalled read's connection closes once the read ends; waitUntil allows for that to happen
    // after the call returns.
    EXPECT_TRUE(testutil::waitUntil([&] { return backend->openConnections() == 0; }));
}

TEST(BackupPictures, BothWarningPicturesAreInTheResources) {
    // Looks each image up the same way the warning's HTML img tag resolves it, through
    // QTextDocument's resource loading.
    for (const char* path : {":res/close_icloudbk.jpg", ":res/close_itunesbkenc.jpg"}) {
        QTextDocument doc;
        const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(path))).value<QImage>();
        EXPECT_FALSE(image.isNull()) << path;
    }
}

// Answers each password dialog that opens with the next of answers: a
// password to enter, or a null string to cancel. Records how many opened.
class PasswordAnswers : public QObject {
public:
    // Polls the top-level widgets every 5 ms from the GUI thread, so the answer is given while the
    // dialog's own exec loop runs.
    explicit PasswordAnswers(QStringList answers) : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dlg = qobject_cast<PasscodeDlg*>(w);
                // answered_ keeps a dialog from being answered twice on later ticks; it is a
                // QPointer, so it goes null when that dialog is destroyed and a later dialog is
                // always treated as new.
                if (!dlg || !dlg->isVisible() || dlg == answered_)
                    continue;
                answered_ = dlg;
                ++opened;
                // When the answers run out, the null string makes every further dialog get
                // cancelled.
                const QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
                // Only a null string cancels. An empty but non-null string would be typed in and
                // submitted.
                if (answer.isNull()) {
                    emit dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->pressed();
                } else {
                    dlg->findChild<QLineEdit*>(QStringLiteral("txtPasscode"))->setText(answer);
                    emit dlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->pressed();
                }
            }
        });
        timer_.start(5);
    }
    int opened = 0;

private:
    QStringList answers_;
    QTimer timer_;
    QPointer<PasscodeDlg> answered_;
};

class BackupManifestLoad : public ::testing::Test {
protected:
    // A null password gives an unencrypted backup; otherwise its keys are wrapped under 2 rounds.
    // The sms.db content names the folder, so each backup's data can be told apart.
    QString backup(const QString& name, const QString& password = QString(), const QString& udid = QString()) {
        BackupFixture fx;
        if (!udid.isEmpty())
            fx.device.udid = udid;
        if (!password.isNull())
            fx.setPassword(password, 2);
        fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "messages of " + name.toUtf8());
        const QString folder = dir.filePath(name);
        fx.write(folder);
        return folder;
    }
    QTemporaryDir dir;
    // Holds the shared BackupManifest that each successful loadBackupManifest replaces.
    DeviceRunSession session;
};

TEST_F(BackupManifestLoad, EachCallReadsTheFolderItIsGiven) {
    const QString a = backup(QStringLiteral("a"), {}, QStringLiteral("udid-a"));
    const QString b = backup(QStringLiteral("b"), {}, QStringLiteral("udid-b"));
    ASSERT_TRUE(iosdevicehelpers::loadBackupManifest(session, a, nullptr));
    const QSharedPointer<BackupManifest> first = session.backupManifest;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info().UniqueDeviceID, QStringLiteral("udid-a"));
    EXPECT_FALSE(first->root()->children.isEmpty());

    ASSERT_TRUE(iosdevicehelpers::loadBackupManifest(session, b, nullptr));
    EXPECT_EQ(session.backupManifest->info().UniqueDeviceID, QStringLiteral("udid-b"));
    EXPECT_EQ(QDir(session.backupManifest->folder()).absolutePath(), QDir(b).absolutePath());
    // Loading builds a new manifest rather than reloading the old one in place, so a copy taken
    // earlier still shows udid-a.
    EXPECT_NE(session.backupManifest, first) << "a holder of the first keeps working from it";
    EXPECT_EQ(first->info().UniqueDeviceID, QStringLiteral("udid-a"));
}

// A cancelled password leaves the session without a manifest, and nothing records the cancel: the
// next call opens the dialog again.
TEST_F(BackupManifestLoad, CancelledPasswordReturnsFalseAndTheNextCallAsksAgain) {
    const QString locked = backup(QStringLiteral("locked"), QStringLiteral("right"));
    PasswordAnswers answers({QString(), QStringLiteral("right")});
    EXPECT_FALSE(iosdevicehelpers::loadBackupManifest(session, locked, nullptr));
    EXPECT_FALSE(session.backupManifest);
    EXPECT_EQ(answers.opened, 1);
    EXPECT_TRUE(iosdevicehelpers::loadBackupManifest(session, locked, nullptr));
    EXPECT_EQ(answers.opened, 2);
    ASSERT_TRUE(session.backupManifest);
    QTemporaryDir out;
    const BackupTreeNode* node = session.backupManifest->root();
    // Follows the first child at each level down to a leaf; sms.db is the backup's only file, so
    // the leaf is that file.
    while (!node->children.isEmpty())
        node = node->children.first();
    session.backupManifest->extractFile(node, out.filePath(QStringLiteral("sms.db")));
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("sms.db"))), QByteArray("messages of locked"));
}

// The summary and the file list are read on workers; a Cancel while the
// summary is read ends the call at once with the session as it was, and the
// read ends on its own.
TEST_F(BackupManifestLoad, ReadsOffTheGuiThreadAndACancelWaitsForNoRead) {
    const QString a = backup(QStringLiteral("a"));
    const QString b = backup(QStringLiteral("b"));
    BackupReadWatch watch;
    PromptScript prompts;
    ASSERT_TRUE(iosdevicehelpers::loadBackupManifest(session, a, nullptr));
    // The summary in Manifest.plist is read before the file list in Manifest.mbdb, both off the
    // GUI thread.
    EXPECT_EQ(watch.read(), (QStringList{a + "/Manifest.plist", a + "/Manifest.mbdb"}));
    EXPECT_TRUE(watch.onGuiThread().isEmpty()) << watch.onGuiThread().join(' ').toStdString();
    const QSharedPointer<BackupManifest> first = session.backupManifest;

    // Blocks the next read of Manifest.plist. The dialog cancels only after waitHeld confirms the
    // read is actually blocked.
    watch.hold(QStringLiteral("Manifest.plist"));
    prompts.answer("ProgressForm", [&](QDialog& d) {
        QTimer::singleShot(0, &d, [&] {
            if (watch.waitHeld(1))
                d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        return d.exec();
    });
    EXPECT_FALSE(iosdevicehelpers::loadBackupManifest(session, b, nullptr));
    EXPECT_EQ(session.backupManifest, first);
    // Only the summary was reached; the file list read never started after the Cancel.
    EXPECT_EQ(watch.held(), QStringList{b + "/Manifest.plist"});
    // Releases the blocked read so its worker can finish after the test's checks.
    watch.letGo();
}

// The reading of a backup undoes a change killed half way; where another
// program wrote a name the change had replaced since, the user learns where
// the replaced file is kept: the folder and the name. Also after a Cancel of
// the file list's read, which does not stop the undo.
TEST_F(BackupManifestLoad, AFileTheUndoKeptAsideIsToldWithItsFolderAndName) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "loaded");
        const QString folder = backup(cancelled ? QStringLiteral("cancelled") : QStringLiteral("kept"));
        const QString name = hashedFileName(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"));
        // The kept name is the target's name with the same suffix that the journal entry below
        // records.
        const QString target = QDir(folder).filePath(name), kept = target + QStringLiteral("-1700000000");
        // Killed on a volume without hard links once it had moved the old file
        // to its kept name; then another program wrote the empty name.
        const std::optional<backupfile::Stamp> before = backupfile::stampOf(target);
        ASSERT_TRUE(before);
        // Moves the original aside as the interrupted change would have, then puts different
        // content under the original name.
        ASSERT_TRUE(QFile::rename(target, kept));
        testutil::writeFile(target, "another program's");
        // The original file's device, inode, size and modification time in nanoseconds, so the
        // undo can tell that the file now at the target is not the one that was moved.
        const QString stamp =
            QStringLiteral("%1:%2:%3:%4").arg(before->device).arg(before->inode).arg(before->size).arg(before->mtimeNs);
        // A move entry naming the target, a temporary name, the kept name and the original's
        // stamp. The target's present stamp differs from it, so the undo must leave both files
        // alone and report the kept one.
        testutil::writeFile(QDir(folder).filePath(QStringLiteral("Manifest.mbdb.journal")),
                            ("backup commit 3\tmove\n" + name + "\t" + name + "1700000000.tmp\t" + name +
                             "-1700000000\t" + stamp + "\t0:0:3:0\t" + QString(40, QLatin1Char('0')) + "\n")
                                .toUtf8());
        MessageBoxRecorder boxes;
        PromptScript prompts;
        BackupReadWatch watch;
        // Only the file list read is held. Since it comes after the undo, the warning must appear
        // even though the load is cancelled.
        if (cancelled)  // while the file list is read, after the undo
            watch.hold(QStringLiteral("Manifest.mbdb"));
        prompts.answer("ProgressForm", [&](QDialog& d) {
            // Only the dialog whose status mentions the file list is cancelled; any earlier dialog
            // runs normally.
            const bool fileList =
                d.findChild<QLabel*>(QStringLiteral("lbStatus"))->text().contains(QLatin1String("file list"));
            QTimer::singleShot(0, &d, [&] {
                if (cancelled && fileList && watch.waitHeld(1)) {
                    d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                    watch.letGo();
                }
            });
            return d.exec();
        });
        EXPECT_EQ(iosdevicehelpers::loadBackupManifest(session, folder, nullptr), !cancelled);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(boxes.shown[0].text.contains(QDir(folder).absolutePath())) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(name + QStringLiteral("-1700000000")))
            << boxes.shown[0].text.toStdString();
        // Neither file is overwritten: the kept one still holds the backup's own data, and the
        // target keeps the other program's text.
        EXPECT_EQ(testutil::readFile(kept), "messages of " + QFileInfo(folder).fileName().toUtf8());
        EXPECT_EQ(testutil::readFile(target), "another program's");
    }
}

// A folder with no manifest throws a runtime_error instead of returning false, and the session
// stays without a manifest.
TEST_F(BackupManifestLoad, MissingManifestIsTheManifestsError) {
    try {
        iosdevicehelpers::loadBackupManifest(session, dir.filePath(QStringLiteral("nothing")), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot find "))) << e.what();
    }
    EXPECT_FALSE(session.backupManifest);
}

}  // namespace
