#include "ForwardedSocket.h"

#include "Adb.h"
#include "CancelScope.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {
// adb answers a forward removal at once unless it is stuck.
constexpr int kRemoveTimeoutMs = 10000;
}  // namespace

ForwardedSocket::ForwardedSocket(const QString& serial, int port, QObject* parent)
    : QTcpSocket(parent), serial_(serial), port_(port) {}

ForwardedSocket::~ForwardedSocket() {
    abort();
    if (!forwarded_)
        return;
    // The removal runs on the thread pool, bounded, so a job that ends (a
    // Cancel the window waits for) never waits for a stalled adb; a cancelled
    // job still cleans up.
    (void)QtConcurrent::run([serial = serial_, port = port_] {
        CancelScope uncancellable(nullptr);
        Adb().removeForward(serial, port, kRemoveTimeoutMs);
    });
}
