/*
 * Restores contacts in batches. The constructor copies the chosen contacts, and restoreBatch
 * merges each one into the cache while collecting the rows the merge wrote. It then sends Contact
 * records and after them part records, kContactsPerMessage contacts to a message. applyRemap turns
 * each reply's map from sent id to device id into cache srcIds. It also passes new contact ids to
 * the later part records, so those records name contacts the device has just created. The base
 * thread wraps each batch in one cache transaction and one session, so ids written here are kept
 * only if the whole batch finishes.
 */
#include "IOSRestoreContactsThread.h"

#include "SyncSession.h"
#include "contactrecordrow.h"
#include "ios/db/contacttosyncrecord.h"
#include "ios/device/CFType.h"
#include "localdb/LocalContactsDb.h"

#include <QRegularExpression>

namespace {

// True when any written row, under its kind, belongs to the Contact record itself as
// isContactRecordRow judges it. Such a change must go out as a Contact record even for a contact
// the device already knows.
bool changesContactRecord(const QMap<int, QList<pim::_Entity>>& written) {
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        for (const pim::_Entity& row : it.value()) {
            if (isContactRecordRow(it.key(), row))
                return true;
        }
    }
    return false;
}

}  // namespace

IOSRestoreContactsThread::IOSRestoreContactsThread(IOSDevice* device, LocalContactsDb* database,
                                                   const QList<pim::_Contact>& contacts, ProgressForm* form,
                                                   QObject* parent)
    : IOSSyncRestoreThread(device, database, form, QStringLiteral("Contacts"), int(contacts.size()), 10, parent),
      cache(database) {
    // A deep copy: the thread shares no entity data with the caller.
    for (const pim::_Contact& c : contacts) {
        pim::_Contact copy(c.id, c.srcId, c.fullName);
        for (auto it = c.entities.cbegin(); it != c.entities.cend(); ++it) {
            QList<pim::_Entity> rows;
            for (const pim::_Entity& e : it.value()) {
                pim::_Entity row(e.id, e.srcId);
                for (auto d = e.data.cbegin(); d != e.data.cend(); ++d)
                    row.data.insert(d.key(), d.value());
                rows.append(row);
            }
            copy.entities.insert(it.key(), rows);
        }
        this->contacts.append(copy);
    }
}

void IOSRestoreContactsThread::applyRemap(LocalContactsDb& cacheDb, const CFType& remap,
                                          QMap<qint64, QString>* contactIds) {
    // Reply keys come in two shapes. "-17" maps cache contact 17. "<n>/<contact>/-42" maps part
    // row 42, and its middle segment may be empty or any id. Keys of neither shape are ignored.
    static const QRegularExpression contactKey(QStringLiteral("^-(\\d+)$"));
    static const QRegularExpression partKey(QStringLiteral("^[^/]+/[^/]*/-(\\d+)$"));
    for (const auto& item : remap.items()) {
        const QString value = item.second.toString();
        // An entry without a device id leaves the cache row as it is.
        if (value.isEmpty())
            continue;
        if (const QRegularExpressionMatch m = contactKey.match(item.first); m.hasMatch()) {
            const qint64 id = m.captured(1).toLongLong();
            qInfo("IOS Sync, cid:%lld => %s", id, qPrintable(value));
            cacheDb.updateContactSrcId(id, value);
            // Recording the new id here lets the part records sent after this reply name the
            // contact by the id the device just gave it.
            if (contactIds)
                contactIds->insert(id, value);
        } else if (const QRegularExpressionMatch p = partKey.match(item.first); p.hasMatch()) {
            qInfo("IOS Sync, ent:%s => %s", qPrintable(item.first), qPrintable(value));
            cacheDb.updateDataSrcId(p.captured(1).toLongLong(), value);
        }
    }
}

void IOSRestoreContactsThread::restoreBatch(SyncSession& session, int first, int count) {
    QMap<qint64, QString> deviceIds;                         // cache contact id -> device id
    QMap<qint64, QMap<int, QList<pim::_Entity>>> written;   // cache contact id -> rows written
    QList<qint64> contactRecords;                            // contacts whose Contact record goes out
    for (int i = first; i < first + count; ++i) {
        checkCancelled();
        reportItem(QStringLiteral("Contacts: %1/%2"));
        pim::_Contact stored;
        bool existed = false;
        // mergeContact fills stored with the cache's copy (its id and any device id) and returns
        // the rows it wrote, by kind. existed reports that the contact was already in the cache,
        // and such a contact is counted as merged.
        const QMap<int, QList<pim::_Entity>> rows = cache->mergeContact(contacts[i], stored, &existed);
        if (existed)
            ++merged;
        // When the merge wrote nothing, nothing is queued for this contact.
        if (rows.isEmpty())
            continue;
        // This starts with the stored srcId, which is empty for a contact the device never had;
        // the Contact-record loop below fills it in.
        deviceIds.insert(stored.id, stored.srcId);
        written.insert(stored.id, rows);
        // A contact the device does not know needs its Contact record before
        // any part can name it.
        if (stored.srcId.isEmpty() || changesContactRecord(rows))
            contactRecords.append(stored.id);
    }
    // The Contact records are built from the cache, so the merged state goes out rather than the
    // input. For example, 25 contact records at 20 per message go out as records 0–19 and then
    // 20–24.
    for (qsizetype i = 0; i < contactRecords.size(); i += kContactsPerMessage) {
        checkCancelled();
        CFType records = CFType::newDictionary();
        for (qsizetype j = i; j < std::min(contactRecords.size(), i + kContactsPerMessage); ++j)
            contactToSyncRecord(records, cache->loadContact(contactRecords[j]));
        applyRemap(*cache, session.send(records), &deviceIds);
    }
    // Part records go out only after all Contact records, so deviceIds holds each new contact's
    // device id. Each part is keyed by its negated row id, which applyRemap's -(\d+) pattern maps
    // back to that row.
    const QList<qint64> ids = written.keys();
    for (qsizetype i = 0; i < ids.size(); i += kContactsPerMessage) {
        checkCancelled();
        CFType records = CFType::newDictionary();
        for (qsizetype j = i; j < std::min(ids.size(), i + kContactsPerMessage); ++j) {
            const QMap<int, QList<pim::_Entity>>& rows = written[ids[j]];
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                for (const pim::_Entity& e : it.value())
                    contactPartToSyncRecord(records, deviceIds.value(ids[j]), it.key(), -e.id, e);
            }
        }
        // When the rows of these contacts produced no part record, no empty message is sent to the
        // device.
        if (records.dictionaryCount() > 0)
            applyRemap(*cache, session.send(records), nullptr);
    }
}

QString IOSRestoreContactsThread::startStatus() const { return tr("IDS_SENDING_CONTACTS"); }

// done counts every contact and merged counts those already in the cache. For example, 12 done
// with 3 merged shows 9 transferred and 3 merged.
QString IOSRestoreContactsThread::successText() const {
    return merged < 1 ? tr("IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS").arg(done)
                      : tr("IDS_SUC_TRANSFER_%1_CONTACTS_TO_IOS_MERGED_%2").arg(done - merged).arg(merged);
}
