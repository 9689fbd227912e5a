/*
 * Sends and receives over a socket that the object owns, without blocking inside the system calls.
 * sendSome and receiveSome each wait through wait() until the socket is ready, then try one
 * transfer with MSG_DONTWAIT, retrying on EAGAIN or EINTR until the deadline passes. They return
 * the bytes moved, 0 on timeout, or -1 on error or a closed socket.
 */
#include "SocketServiceConnection.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int SocketServiceConnection::wait(int timeoutMs, bool forReading) {
    if (fd_ < 0)
        return -1;
    pollfd p{fd_, short(forReading ? POLLIN : POLLOUT), 0};
    for (;;) {
        // A timeout of zero or less means wait forever: poll gets -1.
        const int rc = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        if (rc < 0 && errno == EINTR)
            continue;
        // POLLNVAL means the descriptor is no longer open, so this counts as failure rather than
        // readiness.
        if (rc > 0 && (p.revents & POLLNVAL))
            return -1;
        return rc;
    }
}

qint64 SocketServiceConnection::sendSome(const char* data, qint64 length, int timeoutMs) {
    QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        // The remaining time is kept at 1 ms or more, because a 0 passed to wait would mean
        // forever.
        const int ready = wait(deadline.isForever() ? 0 : std::max<int>(1, int(deadline.remainingTime())), false);
        if (ready <= 0)
            return ready;
        // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        if (deadline.hasExpired())
            return 0;
    }
}

qint64 SocketServiceConnection::receiveSome(char* buffer, qint64 length, int timeoutMs) {
    QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        const int ready = wait(deadline.isForever() ? 0 : std::max<int>(1, int(deadline.remainingTime())), true);
        if (ready <= 0)
            return ready;
        const ssize_t n = ::recv(fd_, buffer, size_t(length), MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n == 0)
            return -1;  // the peer closed
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        if (deadline.hasExpired())
            return 0;
    }
}

void SocketServiceConnection::close() {
    setAbortSocket(-1);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
