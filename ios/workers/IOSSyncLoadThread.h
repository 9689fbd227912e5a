#pragma once
// The frame of the loaders that mirror one data kind of a device into its
// cache database through the synchronisation service: pull every record,
// then delete the cache file and rebuild it in one transaction.
//
// The run shows one status at 99 % and ends with reportSuccess("") or one
// error. Cancel breaks the wait for the device's next reply and ends the run
// silently before the cache is touched. A failure before the records have
// all arrived leaves the cache file as it was; a later one leaves it empty.
#include <QList>
#include <QString>
#include <QThread>

class AbsLocalDb;
class CFType;
class IOSDevice;
class ProgressForm;

class IOSSyncLoadThread : public QThread {
public:
    // shortName: the class's tethered-sync key ("Contacts", ...); the data
    // class is "com.apple." + shortName.
    IOSSyncLoadThread(IOSDevice* device, AbsLocalDb* database, ProgressForm* form, QString shortName,
                      QObject* parent);

protected:
    void run() override;
    // The translated status line of the run.
    virtual QString status() const = 0;
    // Writes the records into the freshly emptied cache, inside the transaction.
    virtual void store(const QList<CFType>& batches) = 0;
    // The error text (plain text) the dialog shows for a failure's text.
    virtual QString errorText(const QString& what) const { return what; }

    IOSDevice* device;

private:
    AbsLocalDb* database;
    ProgressForm* form;
    QString shortName;
};
