#pragma once
// Carries one contact edit, or the deletion of contacts, from an iPhone's
// contacts page to the device. The page owns the cache transaction: the
// thread only writes the device's new ids into it, and the page commits
// after a success or rolls back otherwise. The cancelled flag is not read:
// the run always ends and the page rolls back after a cancel.
#include "core/ContactChange.h"
#include "core/Contact.h"

#include <QList>
#include <QThread>

class IOSDevice;
class LocalContactsDb;
class ProgressForm;

class IOSSendChangesThread : public QThread {
    Q_OBJECT
public:
    // edited: the contact as the cache holds it after the edit (null for a
    // deletion); its srcId receives the device's id of a new contact.
    IOSSendChangesThread(ProgressForm* form, IOSDevice* device, LocalContactsDb* cache, pim::_Contact* edited,
                         const QList<ContactChange>& changes, const QList<pim::_Contact>& removed,
                         QObject* parent = nullptr);

protected:
    void run() override;

private:
    ProgressForm* form;
    IOSDevice* device;
    LocalContactsDb* cache;
    pim::_Contact* edited;
    QList<ContactChange> changes;
    QList<pim::_Contact> removed;
};
