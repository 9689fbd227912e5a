#pragma once
// Puts contacts into a phone: merges them into the phone's cache contacts
// database first, which decides what is new or changed, then sends only what
// the merge wrote over the companion app's "contacts" restore service: the
// names of the contacts whose name was written, twenty contacts per batch,
// then their other entities under the contact keys the phone gave. The
// phone's ids for new rows are written back into the cache.
//
// Up to the phone's first acknowledgement a cancel or failure undoes the
// merges; from then on every acknowledged batch stays in the cache whatever
// follows (AndroidServiceThread::keepWrites: the phone holds it), while the
// rows of contacts the phone did not take whole go back to what they were
// before the run, so that the next transfer sends them again. The result
// text counts the contacts the phone got nothing of, or only part of.
#include "AndroidContactsRestoreThread.h"

#include <QMap>
#include <QSet>

class LocalContactsDb;

class AndroidRestoreContactsThread : public AndroidContactsRestoreThread {
    Q_OBJECT
public:
    static constexpr int kBatchContacts = 20;

    // contacts: the caller's list, read when the run starts.
    AndroidRestoreContactsThread(const AndroidDevice* device, const QList<pim::_Contact>* contacts,
                                 LocalContactsDb* cacheDb, ProgressForm* progress, QObject* parent);

protected:
    void runService() override;
    QString successText() const override;
    QString failureText(const QString& error) const override;

private:
    void transfer();
    void merge();
    void sendNames();
    void sendOthers();
    void acknowledged();
    // After a failure or cancel that follows an acknowledgement.
    void forgetUndelivered();
    // Contacts the merge wrote, or new ones it could not send (no name),
    // that the phone did not take whole; and the text that counts them.
    QSet<qint64> unsent() const;
    QString notSentText() const;

    const QList<pim::_Contact>* contacts_;
    LocalContactsDb* cache_;

    QMap<qint64, QString> nameIds_;                         // contact -> phone id of its name
    QMap<qint64, QMap<int, QList<pim::_Entity>>> written_;  // contact -> entities the merge wrote
    QList<pim::_Contact> named_;                            // contacts whose name the merge wrote
    QSet<qint64> fresh_;                                    // contacts new to the cache
    QSet<qint64> delivered_;                                // contacts the phone took whole
    QSet<qint64> namesTaken_;                               // contacts whose name batch was acknowledged
    QMap<qint64, pim::_Contact> before_;                    // known contacts as the run found them
    int done_ = 0;
    int mergedCount_ = 0;
    bool kept_ = false;  // a batch was acknowledged: the merges stay
};
