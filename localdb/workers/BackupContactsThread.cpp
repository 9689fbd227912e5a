#include "BackupContactsThread.h"

#include "BackupProgress.h"
#include "localdb/LocalContactsDb.h"

BackupContactsThread::BackupContactsThread(LocalContactsDb* db, const QList<pim::_Contact>& records,
                                           ProgressForm* form, QObject* parent)
    : QThread(parent), db_(db), records_(records), form_(form) {}

BackupContactsThread::~BackupContactsThread() = default;

void BackupContactsThread::run() {
    qint64 merged = 0;
    // A cancel rolls back like every other backup: half a contact list
    // merged into a database is worse than none.
    const qint64 done = backupprogress::storeAll(
        *db_, form_, records_, tr("IDS_IMPORTING_CONTACTS_TO_LOCALDB"), QStringLiteral("Contacts:%1/%2"),
        [](const pim::_Contact&) { return 1; },
        [this, &merged](const pim::_Contact& contact) {
            pim::_Contact stored;
            bool wasMerged = false;
            db_->mergeContact(contact, stored, &wasMerged);
            if (wasMerged)
                ++merged;
        });
    if (done < 0)
        return;
    if (merged > 0)
        reportSuccess(form_, tr("IDS_SUC_IMPORT_%1_TO_LOCALDB_%2_MERGED").arg(done - merged).arg(merged));
    else
        reportSuccess(form_, tr("IDS_SUC_IMPORT_%1_TO_LOCALDB").arg(done));
}
