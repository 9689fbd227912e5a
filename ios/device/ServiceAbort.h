#pragma once
// Breaks the device waits of one worker thread from another thread. While a
// ServiceAbort lives on a thread (they nest: the inner one wins until it
// ends), every ServiceConnection that thread opens belongs to it; trigger()
// shuts down each such socket, those opened later too, so a receive or send
// blocked on a silent device returns at once with an error; and the device
// operations of that thread (mobiledevice.h) start no further step, so no new
// connection or session waits on a slow device.
//
// Created and destroyed on the worker's thread; trigger() and triggered()
// from any thread.
#include <QList>

#include <atomic>

class ServiceConnection;

class ServiceAbort {
public:
    ServiceAbort();
    ~ServiceAbort();
    ServiceAbort(const ServiceAbort&) = delete;
    ServiceAbort& operator=(const ServiceAbort&) = delete;

    void trigger();
    bool triggered() const noexcept { return triggered_.load(); }

    // True when the calling thread's current ServiceAbort was triggered.
    static bool requested();
    // Throws the integer -1 (a worker's cancel) when requested().
    static void check();

private:
    friend class ServiceConnection;
    static ServiceAbort* threadCurrent();
    // Under the registry's lock: the connections of this scope.
    QList<ServiceConnection*> connections_;
    std::atomic<bool> triggered_{false};
    ServiceAbort* previous_;
};
