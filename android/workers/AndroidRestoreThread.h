#pragma once
// The shape the restores of plain records share: one "restore://" service
// connection to the companion app; batches of at most 100 item lines, each
// "$batch:", the item lines unflushed, "$end:" flushed, answered by the phone
// with "$batch:"; "$bye:" at the end. A batch's records enter the kind's
// cache database only after the phone acknowledged the batch, and stay there
// when a later batch fails or the user cancels (AndroidServiceThread::
// keepWrites): the phone holds them, and rolling them back would make the
// next restore send them again.
//
// A restorer derives from this class and tells how many items it sends,
// each item's lines, how an acknowledged item is stored, and its texts.
#include "AndroidServiceThread.h"

class AndroidRestoreThread : public AndroidServiceThread {
    Q_OBJECT
public:
    ~AndroidRestoreThread() override;

    static constexpr int kBatchSize = 100;

    // Items the phone acknowledged (and the cache holds) so far.
    int acknowledged() const { return acknowledged_; }

protected:
    AndroidRestoreThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress, QObject* parent,
                         QString service);

    virtual int itemCount() const = 0;
    // Writes item i's lines, unflushed.
    virtual void sendItem(int i) = 0;
    // Records item i in the cache, inside the batch's transaction.
    virtual void storeItem(int i) = 0;
    virtual QString progressText(int sent, int total) const = 0;
    virtual QString successText(int sent) const = 0;

private:
    void runService() final;
    QString successText() const final { return successText(acknowledged_); }
    QString failureText(const QString& error) const final;

    const QString service_;
    int acknowledged_ = 0;
};
