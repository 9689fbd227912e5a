/*
 * Restores contacts in three phases that share the progress bar. First each contact is merged into
 * the cache while recording what was written and snapshots of rows it changed. Then new name rows
 * are sent in batches so their phone ids can be stored. Finally each contact's other rows are sent
 * under those ids. Every acknowledged batch keeps the cache writes so far, and a later failure
 * puts back the rows the phone never got.
 */
#include "AndroidRestoreContactsThread.h"

#include "android/contactcodec.h"
#include "localdb/LocalContactsDb.h"
#include "gui/ProgressForm.h"

#include <QDebug>

#include <algorithm>

namespace {

// trunc(n / total * span) + base: the contacts restore shares the bar among
// its three phases.
int phasePercent(qint64 n, qint64 total, int span, int base) {
    // For n=5, total=10, span=33 and base=33 this gives trunc(16.5)+33 = 49; with total 0 it gives
    // base, which avoids a division by zero.
    return total == 0 ? base : int(double(n) / double(total) * span) + base;
}

}  // namespace

AndroidRestoreContactsThread::AndroidRestoreContactsThread(const AndroidDevice* device,
                                                           const QList<pim::_Contact>* contacts,
                                                           LocalContactsDb* cacheDb, ProgressForm* progress,
                                                           QObject* parent)
    : AndroidContactsRestoreThread(device, cacheDb, progress, parent), contacts_(contacts), cache_(cacheDb) {}

void AndroidRestoreContactsThread::runService() {
    try {
        transfer();
    } catch (...) {
        // Before any batch was kept, the frame's rollback already undoes the merges, so only a run
        // that kept writes needs the manual undo; the error is rethrown either way.
        if (kept_)
            forgetUndelivered();
        throw;
    }
}

void AndroidRestoreContactsThread::transfer() {
    beginTransaction();
    reportProgress(progress, tr("IDS_MERGING_CONTACTS"), -1, QString());
    merge();
    reportProgress(progress, tr("IDS_SEND_CHANGES_TO_ANDROID"), 33, QString());
    // When the merge wrote nothing, the service is never opened and the empty transaction is just
    // committed.
    if (!named_.isEmpty() || !written_.isEmpty()) {
        checkCancelled();
        openService(QStringLiteral("contacts"));
        // Names go first because sendOthers addresses each contact's other rows through the phone
        // id its name gets here.
        sendNames();
        sendOthers();
        send(QStringLiteral("$bye:"));
    }
    commit();
}

void AndroidRestoreContactsThread::merge() {
    const qsizetype total = contacts_->size();
    for (const pim::_Contact& contact : *contacts_) {
        checkCancelled();
        ++done_;
        reportProgress(progress, QString(), phasePercent(done_, total, 33, 0),
                       tr("Contacts:%1/%2").arg(done_).arg(total));
        // What an earlier transfer left, so that a failed run can put back
        // the rows it changed but the phone never got.
        const qint64 known = cache_->findContactByFullName(contact.fullName);
        // A snapshot is taken only for a cached contact met for the first time and not created
        // earlier in this run, so a second contact of the same name cannot overwrite the original
        // state.
        const bool keepBefore = known != 0 && !fresh_.contains(known) && !before_.contains(known);
        const pim::_Contact before = keepBefore ? cache_->loadContact(known) : pim::_Contact();
        pim::_Contact saved;
        bool existed = false;
        // The snapshot is loaded before this call because mergeContact changes the rows it would
        // read.
        const QMap<int, QList<pim::_Entity>> written = cache_->mergeContact(contact, saved, &existed);
        if (existed)
            ++mergedCount_;
        else
            fresh_.insert(saved.id);
        const QList<pim::_Entity> names = saved.entities.value(pim::ENTITY_NAME);
        // A contact with nothing written, or without a name row, is neither sent nor snapshotted,
        // so there is nothing to undo for it.
        if (written.isEmpty() || names.isEmpty())
            continue;
        if (keepBefore)
            before_.insert(saved.id, before);
        // Until sendNames maps it, this is the name row's stored source id, which may not yet be a
        // phone id.
        nameIds_[saved.id] = names.first().srcId;
        // Two contacts of one name merge into one row: the rows both wrote
        // go out, each once, with what was written last.
        QMap<int, QList<pim::_Entity>>& rows = written_[saved.id];
        for (auto kind = written.constBegin(); kind != written.constEnd(); ++kind) {
            QList<pim::_Entity>& list = rows[kind.key()];
            for (const pim::_Entity& entity : kind.value()) {
                const auto same = std::find_if(list.begin(), list.end(),
                                               [&entity](const pim::_Entity& e) { return e.id == entity.id; });
                if (same == list.end())
                    list.append(entity);
                else
                    *same = entity;
            }
        }
        // Only contacts whose name row was written need a name sent; others reuse the phone id
        // they already had.
        if (written.contains(pim::ENTITY_NAME))
            named_.append(saved);
    }
}

void AndroidRestoreContactsThread::sendNames() {
    const qsizetype total = named_.size();
    for (qsizetype sent = 0; sent < total;) {
        checkCancelled();
        beginBatch();
        const qsizetype first = sent;
        // Each batch holds at most kBatchContacts names; for example 250 names with a batch size
        // of 100 go as 100, 100 and 50.
        const qsizetype end = std::min(total, sent + kBatchContacts);
        for (; sent < end; ++sent) {
            const pim::_Contact& contact = named_.at(sent);
            // The saved contact holds the name as merged, under its phone id
            // when it has one.
            sendEntity(pim::ENTITY_NAME, contact.id, contact.id, contact.entities.value(pim::ENTITY_NAME).first(),
                       contact.id);
        }
        // Each mapped row carries the phone id the phone gave, which becomes the contact's, the
        // name row's and nameIds_'s source id.
        const QList<Mapped> mapped = endBatch();
        beginWrites();
        for (const Mapped& m : mapped) {
            cache_->updateContactSrcId(m.contactId, m.phoneId);
            nameIds_[m.contactId] = m.phoneId;
            cache_->updateDataSrcId(m.rowId, m.phoneId);
        }
        // The whole batch counts as taken once it is acknowledged, so the undo leaves these name
        // rows alone.
        for (qsizetype i = first; i < end; ++i)
            namesTaken_.insert(named_.at(i).id);
        acknowledged();
        reportProgress(progress, QString(), phasePercent(sent, total, 33, 33), QString());
    }
}

void AndroidRestoreContactsThread::sendOthers() {
    const qsizetype total = written_.size();
    qsizetype sent = 0;
    for (auto it = written_.constBegin(); it != written_.constEnd();) {
        checkCancelled();
        beginBatch();
        QList<qint64> batch;
        // The for-increment still advances it and sent on continue, so skipped contacts count
        // towards progress but never join batch.
        for (; it != written_.constEnd() && batch.size() < kBatchContacts; ++it, ++sent) {
            qint64 contactKey = 0, secondKey = 0;
            if (!contactcodec::parseAndroidEntityId(nameIds_.value(it.key()), nullptr, &contactKey, &secondKey,
                                                    nullptr))
                continue;  // its name has no phone id: the phone cannot take the rest
            batch.append(it.key());
            for (auto kind = it->constBegin(); kind != it->constEnd(); ++kind) {
                // The name row was already sent by sendNames and must not go twice.
                if (kind.key() == pim::ENTITY_NAME)
                    continue;
                for (const pim::_Entity& entity : kind.value())
                    sendEntity(kind.key(), contactKey, secondKey, entity, it.key());
            }
        }
        const QList<Mapped> mapped = endBatch();
        beginWrites();
        for (const Mapped& m : mapped)
            cache_->updateDataSrcId(m.rowId, m.phoneId);
        acknowledged();
        // Only after the phone acknowledges the batch do its contacts count as delivered; a
        // failure inside the batch leaves them unsent.
        for (const qint64 id : batch)
            delivered_.insert(id);
        reportProgress(progress, QString(), phasePercent(sent, total, 33, 67), QString());
    }
}

void AndroidRestoreContactsThread::acknowledged() {
    // The phone holds the batch: keep it, and the merges, whatever follows.
    keepWrites();
    kept_ = true;
}

void AndroidRestoreContactsThread::forgetUndelivered() {
    try {
        for (const qint64 id : unsent()) {
            // A new contact whose name never got a phone id is deleted outright, because none of
            // its rows reached the phone.
            if (fresh_.contains(id) &&
                !contactcodec::parseAndroidEntityId(nameIds_.value(id), nullptr, nullptr, nullptr, nullptr)) {
                cache_->deleteContact(id);  // the phone has no trace of it
                continue;
            }
            const pim::_Contact before = before_.value(id);
            const QMap<int, QList<pim::_Entity>> rows = written_.value(id);
            for (auto kind = rows.constBegin(); kind != rows.constEnd(); ++kind) {
                // A name row the phone already took stays as written.
                if (kind.key() == pim::ENTITY_NAME && namesTaken_.contains(id))
                    continue;
                const QList<pim::_Entity> old = before.entities.value(kind.key());
                for (const pim::_Entity& entity : kind.value()) {
                    const auto was = std::find_if(old.cbegin(), old.cend(),
                                                  [&entity](const pim::_Entity& e) { return e.id == entity.id; });
                    // A row that had no earlier version is deleted; otherwise the snapshot's
                    // version is written back, which also covers rows a later contact of the same
                    // name overwrote.
                    if (was == old.cend())
                        cache_->deleteData(entity.id);
                    else
                        cache_->updateData(kind.key(), *was);
                }
            }
        }
    } catch (const std::exception& e) {
        // Errors here are only logged, so that runService rethrows the transfer's original failure
        // rather than this one.
        qWarning() << "contacts the phone did not get stay in its cache:" << e.what();
    }
}

QSet<qint64> AndroidRestoreContactsThread::unsent() const {
    // Unsent contacts are all new ones and all that had rows written, minus those whose other rows
    // were acknowledged.
    QSet<qint64> ids = fresh_;
    for (auto it = written_.keyBegin(); it != written_.keyEnd(); ++it)
        ids.insert(*it);
    return ids.subtract(delivered_);
}

QString AndroidRestoreContactsThread::notSentText() const {
    const qsizetype n = unsent().size();
    return n == 0 ? QString() : tr("IDS_ANDROID_%1_CONTACTS_NOT_SENT").arg(n);
}

QString AndroidRestoreContactsThread::successText() const {
    // New contacts the phone took nothing of, or not whole, are not reported
    // as transferred; the ones already in the cache count as merged.
    const qsizetype missing = QSet<qint64>(fresh_).subtract(delivered_).size();
    const QString text = mergedCount_ > 0 ? tr("IDS_SUC_TRANSFER_%1_CONTACTS_TO_ANDROID_%2_MERGED")
                                                .arg(done_ - mergedCount_ - missing)
                                                .arg(mergedCount_)
                                          : tr("IDS_SUC_TRANSFER_%1_CONTACTS_TO_ANDROID").arg(done_ - missing);
    const QString notSent = notSentText();
    return notSent.isEmpty() ? text : text + QLatin1Char('\n') + notSent;
}

QString AndroidRestoreContactsThread::failureText(const QString& error) const {
    // Before the phone acknowledged anything the merges were undone: nothing
    // stays in the cache that the phone lacks.
    const QString notSent = kept_ ? notSentText() : QString();
    return notSent.isEmpty() ? error : error + QLatin1Char('\n') + notSent;
}
