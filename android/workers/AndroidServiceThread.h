#pragma once
// What every job on one companion-app service shares: the service connection
// ("backup://" for loads, "restore://" for restores), the line exchange, a
// transaction on the kind's cache database, and exactly one report to the
// progress dialog (none after a cancel).
//
// A job derives from this class and implements runService(). run() holds the
// frame: every wait on the phone runs under a CancelScope fed with the
// dialog's cancelled flag, so Cancel ends a job within CancelScope::kSliceMs
// even while the phone stalls; a cancel or failure rolls back the open
// transaction (or commits it, see keepWrites) and closes the connection (after a failure, once the phone has
// hung up or a second has passed, so that it reads the "$error:" it was sent).
//
// The caller keeps the device record, the database and the dialog alive and
// unchanged until its wait for the thread has returned. The socket lives on
// the job's thread and is closed before run() returns.
#include "android/AndroidDevice.h"
#include "android/simpleprotocol.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <memory>

class AbsLocalDb;
class ProgressForm;
class QTcpSocket;

class AndroidServiceThread : public QThread {
    Q_OBJECT
public:
    ~AndroidServiceThread() override;

protected:
    // scheme: "backup" or "restore". db may be null for a job that holds no
    // transaction of its own.
    AndroidServiceThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress, QObject* parent,
                         QString scheme);

    // The exchange and the writes. Throws the integer -1 on a cancel and
    // std::exception on a failure; returns after the last commit.
    virtual void runService() = 0;
    // The text of the success report (empty: the dialog closes silently).
    virtual QString successText() const { return QString(); }
    // The text of the error report, from the failure's text (plain text).
    virtual QString failureText(const QString& error) const { return error; }

    void openService(const QString& service);
    QString readLine(qsizetype maxBytes = simpleprotocol::kMaxLineBytes);
    QString expectLine(const QString& prefix);
    // One command line; unflushed lines travel with the next flushed one.
    void send(const QString& command, const QString& payload = QString(), bool flush = true);
    [[noreturn]] void refuse(const QString& message);
    void beginTransaction();
    void commit();
    bool inTransaction() const { return transactionBegun_; }
    // For writes that record what the phone acknowledged: beginWrites()
    // before them, keepWrites() once they are done. A cancel or failure then
    // commits the open transaction instead of rolling it back (the phone holds
    // what it holds), unless it came between the two calls. keepWrites() also
    // commits, and begins a new transaction, once kKeepCommitMs have passed
    // since the transaction began, so a failing database loses little; one
    // commit per batch would cost more than the exchange itself.
    void beginWrites() { keep_ = false; }
    void keepWrites();
    static constexpr int kKeepCommitMs = 1000;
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

    const QString scheme_;
    bool transactionBegun_ = false;
    bool keep_ = false;
    QElapsedTimer transactionAge_;
};
