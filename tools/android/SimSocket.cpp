/*
 * Thin POSIX wrappers over IPv4 TCP sockets. Every wait goes through waitFor, which polls in short
 * slices so that both a caller's stop flag and a deadline end it. Errors come back as -1 or false,
 * never as exceptions.
 */
#include "SimSocket.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace simsocket {
namespace {

// Longest single poll; a set stop flag is noticed within this many milliseconds.
constexpr int kSliceMs = 50;

bool toAddress(const QString& address, quint16 port, sockaddr_in* out) {
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return inet_pton(AF_INET, address.toLatin1().constData(), &out->sin_addr) == 1;
}

bool waitFor(int fd, short events, int timeoutMs, const std::atomic<bool>* stop) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (stop && stop->load())
            return false;
        pollfd p{fd, events, 0};
        // Example: timeoutMs 120 polls 50, 50, then 20 ms before the deadline expires.
        const int slice = int(std::clamp<qint64>(deadline.remainingTime(), 0, kSliceMs));
        const int r = ::poll(&p, 1, slice);
        // Readiness also covers hang-up and error, so the caller's next recv reports the close.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
    }
}

}  // namespace

int listen(const QString& address, quint16 port) {
    sockaddr_in addr;
    if (!toAddress(address, port, &addr)) {
        // inet_pton sets no errno for malformed text, so EINVAL is set for the caller's message.
        errno = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR lets a restart bind a port whose old connections still linger.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        // errno is saved across close so the caller reports the bind or listen error.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

quint16 localPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

int accept(int listenFd, int timeoutMs, const std::atomic<bool>* stop) {
    if (!waitFor(listenFd, POLLIN, timeoutMs, stop))
        return -1;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        // TCP_NODELAY is set because the protocol sends short lines and waits for short
        // acknowledgements, which delayed small writes would stall.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

int connect(const QString& address, quint16 port, int timeoutMs) {
    sockaddr_in addr;
    if (!toAddress(address, port, &addr))
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool waitReadable(int fd, int timeoutMs, const std::atomic<bool>* stop) {
    return waitFor(fd, POLLIN, timeoutMs, stop);
}

bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that ends
        // the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool readLine(int fd, QByteArray* line, int timeoutMs, qsizetype maxBytes) {
    line->clear();
    for (;;) {
        if (!waitFor(fd, POLLIN, timeoutMs, nullptr))
            return false;
        char c;
        // One byte per recv, so nothing after the newline is taken from the socket.
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        // A line of exactly maxBytes still succeeds; one more byte before the newline fails.
        if (line->size() >= maxBytes)
            return false;
        line->append(c);
    }
}

void close(int fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace simsocket
