#pragma once
// The frame of the restores that merge chosen items into a device's cache
// and send what the merge wrote through the synchronisation service, in
// batches: each batch is one cache transaction and at most one session, and
// commits only after the device acknowledged it, so a failed or cancelled
// batch is rolled back while the earlier ones stay on the device and in the
// cache.
//
// The cancelled flag is read before each item; a cancel throws the integer
// -1, caught by run(), which rolls back silently.
#include <QString>
#include <QThread>

class AbsLocalDb;
class IOSDevice;
class ProgressForm;
class SyncSession;

class IOSSyncRestoreThread : public QThread {
public:
    IOSSyncRestoreThread(IOSDevice* device, AbsLocalDb* database, ProgressForm* form, QString shortName,
                         int total, int batchSize, QObject* parent);

protected:
    void run() override;
    // Called once before the batches; false after it reported an error.
    virtual bool prepare() { return true; }
    // Merges items [first, first + count) into the cache and sends what
    // was written through session (which starts on its first send).
    virtual void restoreBatch(SyncSession& session, int first, int count) = 0;
    // The translated status shown from the start; none when empty.
    virtual QString startStatus() const { return QString(); }
    // The translated success text of the finished run.
    virtual QString successText() const = 0;

    // Throws -1 when the user cancelled.
    void checkCancelled() const;
    // Counts one item done and reports countText ("Notes:%1 / %2") filled
    // with the items done and the total.
    void reportItem(const QString& countText);

    IOSDevice* device;
    ProgressForm* form;
    const int total;
    int done = 0;
    int merged = 0;
    int skipped = 0;  // items left out for want of a date

private:
    AbsLocalDb* database;
    QString shortName;
    int batchSize;
};
