/*
 * Sends one kind of contact change to the phone over the "contacts" service. The last setter
 * called picks the mode and its data, and a setter must be called before the run. runService
 * checks that an edit can be sent, opens the service, dispatches on the mode and ends with $bye:.
 * Each sender works between beginBatch and endBatch, and the pairs of cache row id and phone id
 * that endBatch returns are written back into the cache.
 */
#include "AndroidSendChangesThread.h"

#include "android/contactcodec.h"
#include "localdb/LocalContactsDb.h"
#include "gui/ProgressForm.h"

#include <stdexcept>

AndroidSendChangesThread::AndroidSendChangesThread(const AndroidDevice* device, LocalContactsDb* cacheDb,
                                                   ProgressForm* progress, QObject* parent)
    : AndroidContactsRestoreThread(device, cacheDb, progress, parent), cache_(cacheDb) {}

// Only the pointer is kept, so the contact must stay alive and unchanged until the run ends.
void AndroidSendChangesThread::setChanges(const pim::_Contact* contact, QList<ContactChange> changes) {
    mode_ = Edits;
    contact_ = contact;
    changes_ = std::move(changes);
}

void AndroidSendChangesThread::setDeletedContacts(QList<pim::_Contact> contacts) {
    mode_ = Deletions;
    contactList_ = std::move(contacts);
}

void AndroidSendChangesThread::setGroupChanges(QList<pim::_Contact> contacts) {
    mode_ = Groups;
    contactList_ = std::move(contacts);
}

void AndroidSendChangesThread::runService() {
    if (mode_ == Edits) {
        // Thrown before the service opens, so nothing reaches the phone.
        if (!contact_)
            throw std::logic_error("no contact to send");
        // Without a phone id the changes need the name's new keys; without a
        // name too there are no keys to send them under.
        if (!contactcodec::parseAndroidEntityId(contact_->srcId, nullptr, nullptr, nullptr, nullptr) &&
            contact_->entities.value(pim::ENTITY_NAME).isEmpty())
            throw std::runtime_error(tr("IDS_ANDROID_CONTACT_WITHOUT_NAME_OR_ID").toStdString());
    }
    openService(QStringLiteral("contacts"));
    switch (mode_) {
        case Edits: sendEdits(); break;
        case Deletions: sendDeletions(); break;
        case Groups: sendGroups(); break;
    }
    send(QStringLiteral("$bye:"));
}

void AndroidSendChangesThread::sendDeletions() {
    beginBatch();
    for (const pim::_Contact& contact : contactList_) {
        // A contact without a name entity sends nothing. The deletion is sent by the first name
        // entity's id, formatted with zero keys.
        const QList<pim::_Entity> names = contact.entities.value(pim::ENTITY_NAME);
        if (!names.isEmpty())
            sendLine(QStringLiteral("$del:"),
                     contactcodec::formatAndroidEntityId(pim::ENTITY_NAME, 0, 0, names.first()));
    }
    endBatch();  // the caller deletes the contacts from the cache
}

void AndroidSendChangesThread::sendGroups() {
    beginBatch();
    for (const pim::_Contact& contact : contactList_) {
        qint64 contactKey = 0, secondKey = 0;
        if (!contactcodec::parseAndroidEntityId(contact.srcId, nullptr, &contactKey, &secondKey, nullptr))
            continue;  // not on the phone
        const QList<pim::_Entity> groups = contact.entities.value(pim::ENTITY_GROUP);
        // A contact left with no group gets $ungroup: by its contact key; otherwise only its first
        // group goes out.
        if (groups.isEmpty())
            sendLine(QStringLiteral("$ungroup:"), QString::number(contactKey));
        else
            sendEntity(pim::ENTITY_GROUP, contactKey, secondKey, groups.first(), contact.id);
    }
    storeRowIds(endBatch());
}

void AndroidSendChangesThread::sendEdits() {
    reportProgress(progress, QString(), 99, QString());
    qint64 contactKey = 0, secondKey = 0;
    if (!contactcodec::parseAndroidEntityId(contact_->srcId, nullptr, &contactKey, &secondKey, nullptr)) {
        // New to the phone: its name first, so that its rows get the phone's keys.
        const QList<pim::_Entity> names = contact_->entities.value(pim::ENTITY_NAME);
        beginBatch();
        // The contact's local id fills both key places; the phone answers with the id it chose.
        sendEntity(pim::ENTITY_NAME, contact_->id, contact_->id, names.first(), contact_->id);
        const QList<Mapped> mapped = endBatch();
        if (mapped.isEmpty())
            refuse(QStringLiteral("receive $batch: command error, invalid command:%1").arg(lastAnswer()));
        // The phone's id goes to both the contact and its name row, and its keys then serve every
        // change below. This batch must end first because those keys come from its answer.
        cache_->updateContactSrcId(contact_->id, mapped.first().phoneId);
        cache_->updateDataSrcId(mapped.first().rowId, mapped.first().phoneId);
        contactcodec::parseAndroidEntityId(mapped.first().phoneId, nullptr, &contactKey, &secondKey, nullptr);
    }
    beginBatch();
    for (const ContactChange& change : changes_) {
        switch (change.action) {
            case ContactChange::ACTION_ADDED:
                if (change.kind == pim::ENTITY_NAME)
                    break;  // went out with the contact above, or the phone has it
                [[fallthrough]];
            case ContactChange::ACTION_UPDATED:
                sendEntity(change.kind, contactKey, secondKey, change.entity, contact_->id);
                break;
            case ContactChange::ACTION_DELETED:
                sendLine(QStringLiteral("$del:"),
                         contactcodec::formatAndroidEntityId(change.kind, contactKey, secondKey, change.entity));
                break;
        }
    }
    storeRowIds(endBatch());
}

void AndroidSendChangesThread::storeRowIds(const QList<Mapped>& mapped) {
    // Only data rows: the lines named the contact by its phone keys already.
    for (const Mapped& m : mapped)
        cache_->updateDataSrcId(m.rowId, m.phoneId);
}
