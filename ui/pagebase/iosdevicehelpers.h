#pragma once
// What the pages check and load of an iOS device before they work from a
// backup of it: the device's backup settings, and the manifest of a backup
// folder with the password dialog for an encrypted one. GUI thread only:
// both may show a box or a dialog.
#include <QString>

class IOSDevice;

namespace iosdevicehelpers {

// Reads the device's backup settings. With checkCloud, iCloud backup switched
// on shows a warning (with a picture of the setting) and fails; with
// checkEncrypt, so does an encrypted computer backup; only the first warning
// is shown. A device that cannot be reached passes: the backup that follows
// reports its own failure. Never throws.
bool checkBackupSettings(const IOSDevice& device, bool checkCloud, bool checkEncrypt);

// Reads the backup in backupFolder into a fresh BackupManifest (its summary,
// the password when it is encrypted, its file list) and only then gives it to
// device.backupManifest, so no holder ever works from another folder or from
// an index that changed since it was read. False, with the record as it
// was, when the user cancels the password dialog. The manifest's
// std::runtime_error (such as "Cannot find <path>") passes to the caller.
bool loadBackupManifest(IOSDevice& device, const QString& backupFolder);

}  // namespace iosdevicehelpers
