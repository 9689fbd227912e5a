#pragma once
// Fills a phone's call history cache ("calls.db") from the companion app's
// "calls" service: one "$call:" line per call (date in Unix seconds, type
// word, Base64 number, Base64 name, duration in seconds). A call already in
// the cache (same date, number and type) is kept once.
#include "AndroidLoadThread.h"

class LocalCallHistoryDb;

class AndroidLoadCallsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    AndroidLoadCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db, ProgressForm* progress,
                           QObject* parent);

protected:
    void load() override;

private:
    LocalCallHistoryDb* calls_;
};
