#include "ForwardedSocket.h"

#include "Adb.h"
#include "CancelScope.h"

namespace {
// adb answers a forward removal at once unless it is stuck; a stuck one must
// not hold up a Cancel that the window waits for.
constexpr int kRemoveTimeoutMs = 300;
int removeTimeoutMs = kRemoveTimeoutMs;
}  // namespace

namespace forwardedsocket_testing {
void setRemoveTimeoutMs(int ms) { removeTimeoutMs = ms < 0 ? kRemoveTimeoutMs : ms; }
}  // namespace forwardedsocket_testing

ForwardedSocket::ForwardedSocket(const QString& serial, int port, QObject* parent)
    : QTcpSocket(parent), serial_(serial), port_(port) {}

ForwardedSocket::~ForwardedSocket() {
    abort();
    if (!forwarded_)
        return;
    // Here, not on another thread, so a later forward of the same port is
    // never removed by this one; a cancelled job still cleans up.
    CancelScope uncancellable(nullptr);
    Adb().removeForward(serial_, port_, removeTimeoutMs);
}
