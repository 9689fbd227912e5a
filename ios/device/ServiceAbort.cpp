#include "ServiceAbort.h"

#include "ServiceConnection.h"

#include <mutex>

#include <sys/socket.h>

namespace {

thread_local ServiceAbort* current = nullptr;

}  // namespace

ServiceAbort* ServiceAbort::threadCurrent() { return current; }

ServiceAbort::ServiceAbort() : previous_(current) { current = this; }

ServiceAbort::~ServiceAbort() {
    current = previous_;
    const std::lock_guard<std::mutex> guard(ServiceConnection::abortLock());
    for (ServiceConnection* c : std::as_const(connections_))
        c->owner_ = nullptr;
}

void ServiceAbort::trigger() {
    const std::lock_guard<std::mutex> guard(ServiceConnection::abortLock());
    triggered_.store(true);
    // shutdown(2), not close(2): the descriptor stays the owner's to close,
    // and a thread blocked on it wakes with an end of stream.
    for (ServiceConnection* c : std::as_const(connections_))
        ::shutdown(c->abortFd_, SHUT_RDWR);
}

bool ServiceAbort::requested() { return current && current->triggered(); }

void ServiceAbort::check() {
    if (requested())
        throw -1;
}
