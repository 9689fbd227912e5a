#pragma once
// The shape every loader of a phone's data shares: one "backup://" service
// connection to the companion app, "$count:", batches of item lines that the
// phone chooses and the system acknowledges with "$batch:", a final "$end:"
// answered with "$bye:", one transaction on the kind's cache database, and
// exactly one report to the progress dialog (none after a cancel).
//
// A loader derives from this class and implements load(); loadItems() is the
// whole exchange for kinds with one item command. run() holds the frame:
// every wait on the phone runs under a CancelScope fed with the dialog's
// cancelled flag, so Cancel ends a load within CancelScope::kSliceMs even
// while the phone stalls; a cancel or failure rolls back everything the run
// wrote and closes the connection (after a failure, once the phone has hung
// up or a second has passed, so that it reads the "$error:" it was sent).
//
// The caller keeps the device record, the database and the dialog alive and
// unchanged until its wait for the thread has returned. The socket lives on
// the loader's thread and is closed before run() returns.
#include "android/AndroidDevice.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class AbsLocalDb;
class ProgressForm;
class QTcpSocket;

class AndroidLoadThread : public QThread {
    Q_OBJECT
public:
    ~AndroidLoadThread() override;

protected:
    AndroidLoadThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress, QObject* parent);

    // The exchange and the writes, committed at its end. Throws the integer -1
    // on a cancel and std::exception on a failure; returns after the commit.
    virtual void load() = 0;

    // One item line of loadItems(): its fields after the item command, split
    // at every "," (empty fields kept).
    using ItemStore = std::function<void(const QStringList& fields)>;
    // The plain exchange: opens service, begins the transaction, reads
    // "$count:" and the batches of itemCommand lines, acknowledges each batch,
    // says "$bye:" and commits. Before each item: the cancel test, then a
    // progress report with progressText(n, total). A line out of place fails
    // with itemError (or the frame's batch text) followed by the line, after
    // telling the phone with "$error:".
    void loadItems(const QString& service, const QString& itemCommand, const QString& itemError,
                   const std::function<QString(int n, int total)>& progressText, const ItemStore& store);

    // Building blocks for loaders whose exchange differs.
    void openService(const QString& service);
    QString readLine();
    QString expectLine(const QString& prefix);
    void send(const QString& command);
    // The number after "$count:" (0 when it is not a number).
    static int countOf(const QString& countLine);
    // Between batches: false on "$end:" (the dump is complete), true on
    // "$batch:"; anything else fails with "invalid command($end:,$batch:), ".
    bool nextBatch();
    [[noreturn]] void refuse(const QString& message);
    void beginTransaction();
    void commit();
    // Throws the integer -1 when the dialog was cancelled.
    void checkCancelled() const;
    // trunc(n / total * 100) in floating point; negative (the bar stays) for total 0.
    static int percentOf(qint64 n, qint64 total);
    void reportItem(qint64 n, qint64 total, const QString& text) const;

    const AndroidDevice* device;
    AbsLocalDb* db;
    ProgressForm* progress;
    std::unique_ptr<QTcpSocket> socket;

private:
    void run() final;
    void abandon(bool letPhoneHangUp);

    bool transactionBegun_ = false;
};
