#pragma once
// Writes calls into a phone's call log through the companion app's "calls"
// restore service; the cache ("calls.db") keeps each acknowledged call once.
#include "AndroidRestoreThread.h"

#include "core/CallRecord.h"

#include <QList>

class LocalCallHistoryDb;

class AndroidRestoreCallsThread : public AndroidRestoreThread {
    Q_OBJECT
public:
    AndroidRestoreCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db, QList<_CallRecord> items,
                              ProgressForm* progress, QObject* parent);

protected:
    int itemCount() const override { return int(items_.size()); }
    void sendItem(int i) override;
    void storeItem(int i) override;
    QString progressText(int sent, int total) const override;
    QString successText(int sent) const override;

private:
    LocalCallHistoryDb* cache_;
    QList<_CallRecord> items_;
};
