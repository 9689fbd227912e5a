#pragma once
// Fills a phone's call history cache ("calls.db") from the companion app's
// "calls" service: one "$call:" line per call (date in Unix seconds, type
// word, Base64 number, Base64 name, duration in seconds). A call already in
// the cache (same date, number and type) is kept once.
#include "AndroidLoadThread.h"

#include <QStringList>

class LocalCallHistoryDb;
struct _CallRecord;

class AndroidLoadCallsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db, ProgressForm* progress,
                           QObject* parent);

    // The record of one line's fields. A type word outside incoming,
    // outgoing, missed and rejected leaves the type 0 (unknown).
    static _CallRecord parseCall(const QStringList& fields);

protected:
    void load() override;

private:
    LocalCallHistoryDb* calls_;
};
