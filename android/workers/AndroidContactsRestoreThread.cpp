/*
 * Runs the restore service's batches: beginBatch forgets earlier ids and opens a batch, sendEntity
 * and sendLine add lines, and endBatch closes it, waits for the phone's answer and maps the ids
 * back. Calls must come in that order, because sent_ holds the ids of one batch only.
 */
#include "AndroidContactsRestoreThread.h"

#include "android/contactcodec.h"

#include <QDebug>

namespace {
// Both the command that opens a batch and the prefix of the phone's answer.
const QString kBatch = QStringLiteral("$batch:");
}  // namespace

AndroidContactsRestoreThread::AndroidContactsRestoreThread(const AndroidDevice* device, AbsLocalDb* db,
                                                           ProgressForm* progress, QObject* parent)
    : AndroidServiceThread(device, db, progress, parent, QStringLiteral("restore")) {}

AndroidContactsRestoreThread::~AndroidContactsRestoreThread() = default;

void AndroidContactsRestoreThread::beginBatch() {
    sent_.clear();
    send(kBatch);
}

void AndroidContactsRestoreThread::sendEntity(int kind, qint64 contactKey, qint64 secondContactKey,
                                              const pim::_Entity& entity, qint64 localContactId) {
    const QString payload = contactcodec::encodeAndroidEntity(kind, contactKey, secondContactKey, entity);
    // A second entity with the same id in one batch replaces the first in the hash, so only the
    // later local ids can be mapped.
    sent_.insert(contactcodec::formatAndroidEntityId(kind, contactKey, secondContactKey, entity),
                 {localContactId, entity.id, QString()});
    send(QStringLiteral("$ent:"), payload, false);
}

void AndroidContactsRestoreThread::sendLine(const QString& command, const QString& payload) {
    send(command, payload, false);
}

QList<AndroidContactsRestoreThread::Mapped> AndroidContactsRestoreThread::endBatch() {
    send(QStringLiteral("$end:"));
    // The whole answer is kept for lastAnswer(); only the part after the prefix is parsed.
    lastAnswer_ = expectLine(kBatch);
    const QString answer = lastAnswer_.mid(kBatch.size());
    qDebug("Android Sync, %s", qPrintable(answer));
    QList<Mapped> mapped;
    // Rows come out in the answer's order, not the order they were sent.
    for (const contactcodec::IdMapping& m : contactcodec::parseIdMappings(answer)) {
        const auto it = sent_.constFind(m.sentId);
        if (it == sent_.constEnd()) {
            qWarning() << "phone id mapping for an id not sent ignored:" << m.sentId << "=>" << m.phoneId;
            continue;
        }
        Mapped row = *it;
        row.phoneId = m.phoneId;
        mapped.append(row);
    }
    // Cleared, so an id from this batch can never match the next batch's answer.
    sent_.clear();
    return mapped;
}
