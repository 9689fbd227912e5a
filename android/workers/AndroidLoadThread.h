#pragma once
// The shape every loader of a phone's data shares: one "backup://" service
// connection to the companion app, "$count:", batches of item lines that the
// phone chooses and the system acknowledges with "$batch:", a final "$end:"
// answered with "$bye:", one transaction on the kind's cache database, and
// exactly one report to the progress dialog (none after a cancel).
//
// A loader derives from this class and implements load(); loadItems() is the
// whole exchange for kinds with one item command. The service frame
// (AndroidServiceThread) holds the cancel, the rollback and the report.
#include "AndroidServiceThread.h"

#include <QStringList>

#include <functional>

class AndroidLoadThread : public AndroidServiceThread {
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

    // The number after "$count:" (0 when it is not a number).
    static int countOf(const QString& countLine);
    // Between batches: false on "$end:" (the dump is complete), true on
    // "$batch:"; anything else fails with "invalid command($end:,$batch:), ".
    bool nextBatch();

private:
    void runService() final { load(); }
};
