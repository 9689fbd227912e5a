#pragma once
// The ways a page sends its records to another device, each written once:
// to an iPhone through its synchronisation service, to an iPhone by changing
// a full backup of it and restoring that, and to an Android phone through the
// companion app; and where a page keeps them on this computer: a local
// database, or an iTunes backup to merge them into.
// The user picks the target among the connected devices of the tree, the
// page's own device left out; nothing chosen ends the transfer silently. Each
// step runs its worker under its own progress dialog, and a step that fails
// or is cancelled ends the transfer (its worker has told the user why). The
// workers work on the target's copy of its record. GUI thread only.
#include "android/AndroidDevice.h"
#include "ios/device/IOSDevice.h"
#include "gui/Prompts.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/PageSource.h"
#include "ui/pagebase/RunWorker.h"

#include <QSharedPointer>

#include <functional>
#include <memory>

class BackupManifest;

namespace transferflow {

// To an iPhone by synchronisation. The target's Store of kind in its cache
// folder (opened with storeArgs after the path) is first loaded from the
// iPhone by a Loader under a dialog titled loadTitle, so that the merge sees
// what the iPhone holds now; then a Restore merges list into it and sends the
// result, under a dialog titled title. The load leaves the target's session
// alone: its own page still loads from the iPhone.
template <class Store, class Loader, class Restore, class List, class... StoreArgs>
void toIPhoneBySync(QWidget* page, const PageSource& source, DeviceTreeNodeType kind, const QString& loadTitle,
                    const QString& title, const List& list, const StoreArgs&... storeArgs) {
    const std::optional<PageSource> target = source.chooseTarget(page, PageSource::Kind::IOS);
    if (!target)
        return;
    Store store(target->storeFile(kind), storeArgs...);
    if (runUnder<Loader>(loadTitle, page, target->ios(), &store))
        runUnder<Restore>(title, page, target->ios(), &store, list);
    store.close();
}

// To an Android phone. makeRestore builds, for the target's record, its Store
// of kind in its cache folder (opened with storeArgs after the path) and the
// dialog, the worker that merges the records with what that store holds (the
// phone's last load; the phone is not read first) and sends them; it runs
// under a dialog titled title over dialogParent.
template <class Store, class MakeRestore, class... StoreArgs>
void toAndroid(QWidget* page, const PageSource& source, DeviceTreeNodeType kind, const QString& title,
               QWidget* dialogParent, const MakeRestore& makeRestore, const StoreArgs&... storeArgs) {
    const std::optional<PageSource> target = source.chooseTarget(page, PageSource::Kind::Android);
    if (!target)
        return;
    ProgressForm form(title, dialogParent);
    Store store(target->storeFile(kind), storeArgs...);
    const std::unique_ptr<QThread> restore = makeRestore(target->android(), &store, &form);
    runWorker(form, *restore);
    store.close();
}

// Into a local database the user picks (LocalDbSelForm proposing the
// source's backup name): a Backup stores list into that database's Store of
// kind (opened with storeArgs after the path) under a dialog titled title.
// After a success the page emits backupFinished with the database's folder
// name, so that the application counts it anew. True on success.
template <class Store, class Backup, class List, class... StoreArgs>
bool toLocalDb(AbsMainForm* page, const PageSource& source, DeviceTreeNodeType kind, const QString& title,
               const List& list, const StoreArgs&... storeArgs) {
    LocalDbSelForm chooser(page, source.backupName());
    if (execDialog(chooser) != 1)
        return false;
    Store store(chooser.dbDir.filePath(PageSource::storeFileName(kind)), storeArgs...);
    const bool done = runUnder<Backup>(title, page, &store, list);
    store.close();
    if (done)
        emit page->backupFinished(chooser.dbDir.dirName());
    return done;
}

// What differs between the transfers to an iPhone by a device backup.
struct BackupTransfer {
    // Run on the chosen iPhone before its backup settings are checked, and
    // after; false ends the transfer. Either may be empty.
    std::function<bool(const IOSDevice& target)> check;
    std::function<bool(const IOSDevice& target)> confirm;
    // Merges the records into the fresh backup (its file list loaded); false
    // when a step failed or was cancelled.
    std::function<bool(BackupManifest& backup, const IOSDevice& target)> merge;
};

// To an iPhone by a device backup: the user picks the iPhone; check, the
// backup settings (neither iCloud backup nor an encrypted computer backup)
// and confirm; a full backup of it with the backup tool; its manifest and
// file list read (a failure shows the error box); merge; the changed backup
// restored to the iPhone. True when the restore succeeded, for the page to
// report.
bool toIPhoneByBackup(QWidget* page, const PageSource& source, const BackupTransfer& transfer);

// The iTunes backup on this computer that the user chooses to merge records
// into, with its file list loaded; null when the user cancelled, when it is
// encrypted (refused with the warning box encryptedWarning) or when it
// cannot be read (its dialog reports why).
QSharedPointer<BackupManifest> itunesBackupToMergeInto(QWidget* page, const QString& encryptedWarning);

}  // namespace transferflow
