#pragma once
// One connection to a started device service, handed out by
// DeviceConnection::startService and owned by the caller from then on; it
// outlives the lockdown session that started it. Destroying it closes it.
//
// The primitives never throw: a time-out, a closed peer and an error all show
// up in the result. A connection is used by one thread at a time; only the
// ServiceAbort of the thread that uses it may shut it down from another.
#include <QString>

#include <mutex>

class ServiceAbort;

class ServiceConnection {
public:
    ServiceConnection() = default;
    virtual ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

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

    // The device service it reaches, as started; for the log.
    const QString& serviceName() const { return serviceName_; }
    void setServiceName(const QString& name) { serviceName_ = name; }

    // Puts the connection under the calling thread's ServiceAbort (shut down
    // at once when that one was triggered already): a connection opened on
    // one thread and used by a worker later answers the worker's Cancel. The
    // byte primitives of mobiledevice_socket.h call it.
    void joinThreadAbort();

protected:
    // The socket a ServiceAbort may shut down: set once it is open, which
    // joins the connection to the calling thread's ServiceAbort; -1 before the
    // socket is closed, so that no abort reaches a descriptor number in new use.
    void setAbortSocket(int fd);

private:
    friend class ServiceAbort;
    static std::mutex& abortLock();
    void attach(ServiceAbort* owner);  // under abortLock()
    int abortFd_ = -1;
    ServiceAbort* owner_ = nullptr;
    QString serviceName_;
};
