#pragma once
// One connection to a started device service, handed out by
// DeviceConnection::startService and owned by the caller from then on; it
// outlives the lockdown session that started it. Destroying it closes it.
//
// The primitives never throw: a time-out, a closed peer and an error all show
// up in the result. A connection is used by one thread at a time.
#include <QtGlobal>

class ServiceConnection {
public:
    virtual ~ServiceConnection() = default;

    // Waits until data can be read (forReading) or sent. timeoutMs <= 0 waits
    // without limit. 1 ready, 0 timed out, negative on error or when closed.
    virtual int wait(int timeoutMs, bool forReading) = 0;
    // One send of at most length bytes after waiting up to timeoutMs for room
    // (<= 0: without limit). The count sent (may be short), 0 on time-out,
    // negative on error.
    virtual qint64 sendSome(const char* data, qint64 length, int timeoutMs) = 0;
    // One receive of at most length bytes after waiting up to timeoutMs for
    // data (<= 0: without limit). The count received (> 0), 0 on time-out,
    // negative when the peer closed or on error.
    virtual qint64 receiveSome(char* buffer, qint64 length, int timeoutMs) = 0;
    // Idempotent; every later call fails.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};
