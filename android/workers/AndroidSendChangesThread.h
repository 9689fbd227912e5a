#pragma once
// Carries contact work done in the application to a phone over the companion
// app's "contacts" restore service: the edits of one contact (its change
// records), the deletion of contacts, or the group membership of contacts.
// Ids the phone gives new rows are written into the phone's cache contacts
// database, inside the caller's own transaction: the worker opens none and
// rolls nothing back; the caller commits only after a success.
#include "AndroidContactsRestoreThread.h"

#include "core/ContactChange.h"

#include <QList>

class LocalContactsDb;

class AndroidSendChangesThread : public AndroidContactsRestoreThread {
    Q_OBJECT
public:
    AndroidSendChangesThread(const AndroidDevice* device, LocalContactsDb* cacheDb, ProgressForm* progress,
                             QObject* parent);

    // One of these before start(). contact: the edited contact as the cache
    // holds it after the edits; the caller's record, kept alive by the caller.
    void setChanges(const pim::_Contact* contact, QList<ContactChange> changes);
    void setDeletedContacts(QList<pim::_Contact> contacts);
    void setGroupChanges(QList<pim::_Contact> contacts);

protected:
    void runService() override;

private:
    enum Mode { Edits = 0, Deletions = 1, Groups = 2 };

    void sendEdits();
    void sendDeletions();
    void sendGroups();
    void storeRowIds(const QList<Mapped>& mapped);

    Mode mode_ = Edits;
    LocalContactsDb* cache_;
    const pim::_Contact* contact_ = nullptr;
    QList<ContactChange> changes_;
    QList<pim::_Contact> contactList_;
};
