/*
 * Sends one contact edit or a set of deletions in a single sync session. If the edited contact is
 * new to the device, or a change touches its Contact record, that record goes first. Its device id
 * is then written into the cache and into edited. After that, part changes and deletions of parts
 * and of removed contacts go together in one message. Errors are reported to the form, and a
 * cancel ends the run without finish.
 */
#include "IOSSendChangesThread.h"

#include "IOSRestoreContactsThread.h"
#include "SyncSession.h"
#include "contactrecordrow.h"
#include "ios/db/contacttosyncrecord.h"
#include "ios/device/CFType.h"
#include "ios/device/IOSDevice.h"
#include "localdb/LocalContactsDb.h"
#include "DeviceCancelScope.h"
#include "gui/ProgressForm.h"

#include <QMap>

#include <exception>

IOSSendChangesThread::IOSSendChangesThread(ProgressForm* form, IOSDevice* device, LocalContactsDb* cache,
                                           pim::_Contact* edited, const QList<ContactChange>& changes,
                                           const QList<pim::_Contact>& removed, QObject* parent)
    : QThread(parent), form(form), device(device), cache(cache), edited(edited), changes(changes), removed(removed) {
    // Both lists get their own storage, so the thread does not share the caller's buffers.
    this->changes.detach();
    this->removed.detach();
}

void IOSSendChangesThread::run() {
    // A fixed 99 is shown; this run reports no per-item progress.
    reportProgress(form, QString(), 99, QString());
    const DeviceCancelScope cancel(form);
    try {
        SyncSession session(device->device, QStringLiteral("Contacts"));
        bool contactRecord = edited && edited->srcId.isEmpty();  // the device must learn a new contact first
        for (const ContactChange& c : std::as_const(changes))
            contactRecord = contactRecord || isContactRecordRow(c.kind, c.entity);
        if (edited && contactRecord) {
            CFType records = CFType::newDictionary();
            contactToSyncRecord(records, *edited);
            QMap<qint64, QString> ids;
            IOSRestoreContactsThread::applyRemap(*cache, session.send(records), &ids);
            // edited gets the new id only when the reply maps it. The part records below read
            // edited->srcId, so a new contact's parts name the id just assigned.
            if (ids.contains(edited->id))
                edited->srcId = ids.value(edited->id);
        }
        CFType records = CFType::newDictionary();
        const auto deleteRecord = [&records](const QString& srcId) {
            // A row the device never had has nothing to delete there; an
            // empty key must never reach the device as a deletion.
            if (!srcId.isEmpty())
                records.set(srcId, SyncSession::deletion());
        };
        for (const ContactChange& c : std::as_const(changes)) {
            // Contact-record rows already went out with the Contact record above.
            if (isContactRecordRow(c.kind, c.entity))
                continue;
            if (c.action == ContactChange::ACTION_DELETED)
                deleteRecord(c.entity.srcId);
            else if (edited)
                contactPartToSyncRecord(records, edited->srcId, c.kind, -c.entity.id, c.entity);
        }
        for (const pim::_Contact& contact : std::as_const(removed))
            deleteRecord(contact.srcId);
        if (records.dictionaryCount() > 0)
            IOSRestoreContactsThread::applyRemap(*cache, session.send(records), nullptr);
        // finish closes the session on the device; an exception before this point leaves the
        // session unfinished.
        session.finish();
        reportSuccess(form, QString());
    } catch (int) {
        // Cancelled: the device session ends unfinished, so it keeps nothing of it.
    } catch (const std::exception& e) {
        // The session's errors quote the device's reply already escaped.
        reportError(form, QString::fromUtf8(e.what()));
    }
}
