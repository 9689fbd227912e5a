#include "IOSMobileBackupThread.h"

#include "backup2tool.h"
#include "core/FileUtils.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/BackupTransaction.h"
#include "ios/device/CFType.h"
#include "ios/device/IOSDevice.h"
#include "platform/VolumeProvider.h"
#include "gui/ProgressForm.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kRootName = QStringLiteral("__quillobarte_iosbk_temp");

QString recordPath() { return appDataDir().absoluteFilePath(kRootName + QStringLiteral(".path")); }

bool isUsableFolder(const QString& path) {
    const QFileInfo info(path);
    return QDir::isAbsolutePath(path) && info.isDir() && info.isWritable();
}

// A folder can be made there: the volume takes writes from this user.
bool acceptsFolder(const QString& volumeRoot) {
    const QString probe = QDir(volumeRoot).absoluteFilePath(
        QStringLiteral("__test%1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!QDir().mkdir(probe))
        return false;
    QDir().rmdir(probe);
    return true;
}

QString chooseVolume(const VolumeProvider& volumes) {
    QString chosen;
    qint64 best = 0;
    for (const Volume& v : volumes.localWritableVolumes()) {
        if (!acceptsFolder(v.rootPath))
            continue;
        if (v.freeBytes > best) {  // equal room: the earlier volume stays
            best = v.freeBytes;
            chosen = QDir(v.rootPath).absolutePath();
        }
    }
    // The data root stands in for the system drive: the user can always write there.
    return chosen.isEmpty() ? appDataDir().absolutePath() : chosen;
}

// The tool only brings a kept backup up to date: a change of the folder that
// a killed run left half done is undone first, or the next opening would
// put its old files back over the tool's new ones. A folder whose change
// cannot be undone is made anew. What the undo tells of a kept file goes to
// the user through form (a Cancel there throws -1) where the folder stays.
bool reusableAfterRecovery(const QDir& backup, const QString& productVersion, ProgressForm* form) {
    QString note;
    try {
        note = BackupTransaction::recover(backup);
    } catch (const std::exception& e) {
        qWarning("backup %s is made anew: %s", qUtf8Printable(backup.absolutePath()), e.what());
        return false;
    }
    if (!IOSMobileBackupThread::isReusable(backup, productVersion))
        return false;
    if (!note.isEmpty())
        reportTipsWait(form, note);
    return true;
}

}  // namespace

QDir tempBackupRoot(const VolumeProvider& volumes) {
    QString volume;
    QFile record(recordPath());
    if (record.open(QIODevice::ReadOnly))
        volume = QString::fromUtf8(record.readAll()).trimmed();
    record.close();
    if (!isUsableFolder(volume)) {
        volume = chooseVolume(volumes);
        QSaveFile out(recordPath());
        if (!out.open(QIODevice::WriteOnly) || out.write(volume.toUtf8()) < 0 || !out.commit())
            qWarning("cannot record the backup volume %s", qUtf8Printable(volume));
    }
    return QDir(QDir(volume).absoluteFilePath(kRootName));
}

QDir tempBackupRoot() { return tempBackupRoot(volumeProvider()); }

void clearTempBackupRoot() {
    removeDirRecursively(tempBackupRoot().absolutePath());
    QFile::remove(recordPath());
}

IOSMobileBackupThread::IOSMobileBackupThread(IOSDevice* device, ProgressForm* form, QObject* parent)
    : BackupToolThread(device, QDir(), form, parent) {}

bool IOSMobileBackupThread::isReusable(const QDir& backup, const QString& productVersion) {
    for (const char* name : {"Status.plist", "Manifest.plist", "Manifest.mbdb"})
        if (!QFileInfo::exists(backup.filePath(QString::fromLatin1(name))))
            return false;
    const CFType status = CFType::fromPlistFile(backup.filePath(QStringLiteral("Status.plist")));
    const CFType snapshot = status.value(QStringLiteral("SnapshotState"));
    if (!snapshot.isString() || snapshot.toString() != QLatin1String("finished"))
        return false;
    const CFType manifest = CFType::fromPlistFile(backup.filePath(QStringLiteral("Manifest.plist")));
    const CFType version = manifest.value(QStringLiteral("Lockdown")).value(QStringLiteral("ProductVersion"));
    return version.isString() && version.toString() == productVersion;
}

void IOSMobileBackupThread::run() {
    reportProgress(form_, tr("Loading data from Device..."), 0, QString());
    // Here, not in the constructor: the choice asks every mount for its free
    // room, and a stale network mount can hang the asker.
    setRoot(tempBackupRoot());
    const QString udid = device_->uniqueDeviceId;
    // The id names a folder that may be deleted: never one outside the root.
    const bool validId = backup2tool::isValidUdid(udid);
    const QString backup = root_.absoluteFilePath(udid);
    // Its backup could not be read: refuse before the tool spends minutes or
    // hours making one.
    const QList<int> version = device_->versionNumbers();
    if (!version.isEmpty() && version.first() >= BackupManifest::kFirstUnreadableIosVersion) {
        reportError(form_, QString::fromLatin1(BackupManifest::kUnsupportedFormat));
        return;
    }
    try {
        if (validId && QFileInfo::exists(backup) &&
            !reusableAfterRecovery(QDir(backup), device_->productVersion, form_))
            removeDirRecursively(backup);
        if (!runTool(BACKUP2TOOL_BACKUP))
            return;  // cancelled before the tool started
    } catch (const std::exception& e) {
        if (validId)
            removeDirRecursively(backup);
        reportError(form_, QString::fromUtf8(e.what()) + backupToolRestartNote());
        return;
    } catch (int) {
        return;  // cancelled while the recovery's note was shown
    }
    reportSuccess(form_, QString());
}
