#pragma once
// What the pages check and load of an iOS device before they work from a
// backup of it: the device's backup settings, the manifest of a backup
// folder with the password dialog for an encrypted one, and the one full
// device backup of a run that several pages share; and the iTunes backup on
// this computer that the user picks. GUI thread only: each may
// show a box or a dialog, and runs its device round trips and its reads of a
// backup's file list on a worker under a progress dialog with Cancel.
#include <QSharedPointer>
#include <QString>

#include <functional>

class BackupManifest;
class DeviceRunSession;
class IOSDevice;
class QWidget;

namespace iosdevicehelpers {

// Reads the device's backup settings. With checkCloud, iCloud backup switched
// on shows a warning (with a picture of the setting) and fails; with
// checkEncrypt, so does an encrypted computer backup; only the first warning
// is shown. A device that cannot be reached passes: the backup that follows
// reports its own failure. A Cancel of the read fails at once; the read
// itself, whose wait on the device cannot be broken, ends on its own, and a
// check of that device meanwhile waits for it under its own dialog. Never
// throws.
bool checkBackupSettings(const IOSDevice& device, bool checkCloud, bool checkEncrypt, QWidget* parent);

// Reads manifest's summary (BackupManifest::readManifestPlist) on a thread of
// its own under a progress dialog over parent: a big one takes seconds. True
// when read; false when the user cancelled, and the read then ends on its
// own, so the caller drops manifest and never uses it again. Throws what the
// read throws.
bool readBackupSummary(const QSharedPointer<BackupManifest>& manifest, QWidget* parent);

// Loads manifest's file list (BackupManifest::load) under a progress dialog
// over parent; its failure is the dialog's error. True when loaded. The
// load's recovery note is shown (showRecoveryNote) also after a Cancel, which
// waits for the load's end.
bool readBackupIndex(BackupManifest& manifest, QWidget* parent);

// Shows in a warning box what the last load of manifest has to tell of the
// undo of a half-done change (BackupManifest::recoveryNote): where a file is
// kept. Nothing when there is none.
void showRecoveryNote(const BackupManifest& manifest);

// The iTunes backup the user picks in LoadItunesBackupDlg over parent, with
// its file list loaded (readBackupIndex); an encrypted one only when
// unlocked(backup) says yes (it shows its own dialog or box). Null when the
// user cancelled, the backup was refused, or its file list was not read.
QSharedPointer<BackupManifest> chooseItunesBackup(QWidget* parent,
                                                  const std::function<bool(BackupManifest&)>& unlocked);

// Reads the backup in backupFolder into a fresh BackupManifest (its summary,
// the password when it is encrypted, its file list) and only then gives it to
// session.backupManifest, so no holder ever works from another folder, from
// an index that changed since it was read or from a manifest half read.
// False, with the session as it was, when the user cancels the summary's
// read (readBackupSummary) or the password dialog, or the file list's read
// fails or is cancelled (readBackupIndex). The summary's std::runtime_error
// (such as "Cannot find <path>") passes to the caller.
bool loadBackupManifest(DeviceRunSession& session, const QString& backupFolder, QWidget* parent);

// The full backup of the connected device that its pages share in a run:
// made with the backup tool under a progress dialog titled title over parent
// when the session has none yet, then its manifest read once
// (loadBackupManifest on the device's folder in the backup root). The
// manifest, or null when the backup failed or was cancelled or no manifest
// was read; the next call tries the missing step again. Throws what reading
// the manifest throws.
BackupManifest* sharedDeviceBackup(IOSDevice& device, DeviceRunSession& session, const QString& title, QWidget* parent);

}  // namespace iosdevicehelpers
