#pragma once
// Puts chosen contacts on a device, 10 per batch: each contact is merged
// into the device's cache and only the rows the merge wrote are sent. New
// contacts and contacts whose name, photo, nickname, note, organization or
// birthday changed go first as Contact records (built from the merged
// cache rows); then the part records, under the device ids just assigned.
// The device's new ids are written back into the cache.
#include "IOSSyncRestoreThread.h"

#include "core/Contact.h"

#include <QList>
#include <QMap>

class CFType;
class LocalContactsDb;

class IOSRestoreContactsThread : public IOSSyncRestoreThread {
    Q_OBJECT
public:
    IOSRestoreContactsThread(IOSDevice* device, LocalContactsDb* database, const QList<pim::_Contact>& contacts,
                             ProgressForm* form, QObject* parent = nullptr);

    // Records are sent at most this many contacts to a message.
    static constexpr int kContactsPerMessage = 20;

    // Writes the device ids of remap (sent id -> device id) back into the
    // cache: contacts under "-<row id>", parts under "<n>/<contact>/-<row id>"
    // whatever the contact id looks like. contactIds gets the contacts'.
    static void applyRemap(LocalContactsDb& cache, const CFType& remap, QMap<qint64, QString>* contactIds);

protected:
    void restoreBatch(SyncSession& session, int first, int count) override;
    QString startStatus() const override;
    QString successText() const override;

private:
    LocalContactsDb* cache;
    QList<pim::_Contact> contacts;
};
