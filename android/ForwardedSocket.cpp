#include "ForwardedSocket.h"

#include "Adb.h"
#include "CancelScope.h"

ForwardedSocket::ForwardedSocket(const QString& serial, int port, QObject* parent)
    : QTcpSocket(parent), serial_(serial), port_(port) {}

ForwardedSocket::~ForwardedSocket() {
    abort();
    if (!forwarded_)
        return;
    CancelScope uncancellable(nullptr);  // a cancelled job still cleans up
    Adb().removeForward(serial_, port_);
}
