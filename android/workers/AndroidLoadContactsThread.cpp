/*
 * Reads the "contacts" service into the contacts cache inside one transaction that spans every
 * batch. Each "$ent:" line is parsed by contactcodec. A name entity creates a contact row and maps
 * the phone's contact key to it in contactIds. Every entity, the name included, is then stored as
 * data of the contact its key maps to.
 */
#include "AndroidLoadContactsThread.h"

#include "android/contactcodec.h"
#include "core/Contact.h"
#include "localdb/LocalContactsDb.h"

#include <QDebug>
#include <QHash>

namespace {
const QString kEnd = QStringLiteral("$end:");
const QString kEnt = QStringLiteral("$ent:");
}  // namespace

AndroidLoadContactsThread::AndroidLoadContactsThread(LocalContactsDb* db, const AndroidDevice* device,
                                                     ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), contacts_(db) {}

void AndroidLoadContactsThread::load() {
    openService(QStringLiteral("contacts"));
    // The version, device and uid lines must arrive in this order; their values are not used.
    expectLine(QStringLiteral("$version:"));
    expectLine(QStringLiteral("$device:"));
    expectLine(QStringLiteral("$uid:"));
    const int total = countOf(expectLine(QStringLiteral("$count:")));
    beginTransaction();
    checkCancelled();
    // Lives for the whole run, so that a contact split over two batches
    // keeps all its rows.
    QHash<qint64, qint64> contactIds;  // the phone's contact key -> contact row
    int count = 0;
    for (;;) {
        const QString line = readLine();
        if (line.startsWith(kEnd))
            break;
        // Every batch opens with "$batch:" and the whole listing ends with "$end:"; anything else
        // is refused.
        if (!line.startsWith(QStringLiteral("$batch:")))
            refuse(QStringLiteral("invalid command %1, must follow $end,$batch").arg(line));
        for (;;) {
            checkCancelled();
            const QString item = readLine();
            if (item.startsWith(kEnd))
                break;
            if (!item.startsWith(kEnt))
                refuse(QStringLiteral("invalid command %1, must follow $end,$ent").arg(item));
            const QStringList fields = item.mid(kEnt.size()).split(QLatin1Char(','));
            int kind = 0;
            qint64 contactKey = 0;
            // Field 0 is the entity id, which gives both the kind and the contact key.
            if (!contactcodec::parseAndroidEntityId(fields[0], &kind, &contactKey, nullptr, nullptr))
                refuse(QStringLiteral("invalid $ent:, %1").arg(item));
            if (kind < pim::ENTITY_NAME || kind > pim::ENTITY_WEBSITE) {
                qWarning() << "contact entity of unknown kind skipped:" << fields[0];
                continue;
            }
            pim::_Entity entity(0, fields[0]);
            contactcodec::decodeAndroidEntity(fields, kind, entity);
            if (kind == pim::ENTITY_NAME) {
                pim::_Contact contact(0, fields[0], pim::fullName(entity));
                contacts_->insertContact(contact);
                // A second name with the same key replaces the mapping, so later entities join the
                // newer contact.
                contactIds.insert(contactKey, contact.id);
                ++count;
                reportItem(count, total, tr("Contacts: %1/%2").arg(count).arg(total));
            } else if (kind == pim::ENTITY_GROUP) {
                // The group's name in data2 is exchanged in data1 for what insertGroup returns for
                // it.
                const QString group = entity.text(QStringLiteral("data2"));
                if (!group.isEmpty())
                    entity.data[QStringLiteral("data1")] = contacts_->insertGroup(group);
            }
            // A key that has never been named maps to contact 0.
            contacts_->insertData(contactIds.value(contactKey, 0), kind, entity);
        }
        send(QStringLiteral("$batch:"));
        checkCancelled();
    }
    send(QStringLiteral("$bye:"));
    commit();
}
