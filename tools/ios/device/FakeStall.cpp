/*
 * Implements the stall wait. Once armed, it polls the peer until the deadline and drains whatever
 * the client sends. It records in state_ whether the client hung up or the ceiling ran out.
 */
#include "FakeStall.h"

#include "FakeServicePeer.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

bool FakeStall::stallIfArmed(FakeServicePeer& peer) {
    if (!armed)
        return false;
    state_ = Stalling;
    const QDeadlineTimer ceiling(ceilingMs);
    char sink[4096];
    for (;;) {
        const qint64 left = ceiling.remainingTime();
        if (left <= 0) {
            state_ = CeilingPassed;
            return true;
        }
        pollfd p{peer.fd(), POLLIN, 0};
        // A timeout or an interrupted poll loops back, so the remaining time is recomputed from
        // the same deadline.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        // What the client still sends is read and dropped; its end is what counts.
        const ssize_t n = ::recv(peer.fd(), sink, sizeof sink, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            state_ = ClientLeft;
            return true;
        }
    }
}
