#pragma once
// Mirrors the device's contacts ("com.apple.Contacts") into its cache
// "contacts.db". Contact records are stored first, then the part records
// (phones, e-mails, ...) under every contact they name, so a part that
// arrives before its contact, in any batch, is kept.
#include "IOSSyncLoadThread.h"

class LocalContactsDb;

class IOSLoadContactsThread : public IOSSyncLoadThread {
    Q_OBJECT
public:
    IOSLoadContactsThread(IOSDevice* device, LocalContactsDb* database, ProgressForm* form,
                          QObject* parent = nullptr);

protected:
    QString status() const override;
    void store(const QList<CFType>& batches) override;

private:
    LocalContactsDb* contacts;
};
