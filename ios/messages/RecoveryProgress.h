#pragma once
// How a deleted-message salvage reports to whoever runs it: a percent now and
// then, and a cancel test between pages, layouts and records. A worker passes
// an adapter of its progress dialog; the salvage runs on the caller's thread.
class RecoveryProgress {
public:
    virtual ~RecoveryProgress() = default;
    virtual bool cancelled() const = 0;
    virtual void reportProgress(int percent) = 0;
};
