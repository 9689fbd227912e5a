/*
 * Keeps each open connection's socket listed under one thread's ServiceAbort, guarded by a single
 * process-wide lock that trigger() also takes, so an abort only shuts down sockets still listed.
 */
#include "ServiceConnection.h"

#include "ServiceAbort.h"

#include <sys/socket.h>

std::mutex& ServiceConnection::abortLock() {
    static std::mutex lock;
    return lock;
}

void ServiceConnection::setAbortSocket(int fd) {
    const std::lock_guard<std::mutex> guard(abortLock());
    abortFd_ = fd;
    attach(fd < 0 ? nullptr : ServiceAbort::threadCurrent());
}

void ServiceConnection::joinThreadAbort() {
    ServiceAbort* const current = ServiceAbort::threadCurrent();
    const std::lock_guard<std::mutex> guard(abortLock());
    if (abortFd_ >= 0 && owner_ != current)
        attach(current);
}

void ServiceConnection::attach(ServiceAbort* owner) {
    if (owner_)
        owner_->connections_.removeOne(this);
    owner_ = owner;
    if (!owner_)
        return;
    owner_->connections_.append(this);
    // A trigger that came before this connection joined never reached it, so it is shut down here.
    if (owner_->triggered())
        ::shutdown(abortFd_, SHUT_RDWR);
}

ServiceConnection::~ServiceConnection() { setAbortSocket(-1); }
