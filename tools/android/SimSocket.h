#pragma once
// Small POSIX socket helpers of the simulated app and the fake adb.
#include <QByteArray>
#include <QString>

#include <atomic>

namespace simsocket {

// A listening TCP socket on address:port (port 0: any free), or -1 with errno
// saying why.
int listen(const QString& address, quint16 port);
quint16 localPort(int fd);
// The accepted connection, or -1 after timeoutMs or once stop is set.
int accept(int listenFd, int timeoutMs, const std::atomic<bool>* stop);
// A connection to address:port, or -1.
int connect(const QString& address, quint16 port, int timeoutMs);
// Waits until fd is readable; false after timeoutMs or once stop is set.
bool waitReadable(int fd, int timeoutMs, const std::atomic<bool>* stop);
// Writes everything; false when the peer is gone.
bool sendAll(int fd, const QByteArray& bytes);
// One line without "\n" (at most maxBytes); false on close, time-out or overflow.
bool readLine(int fd, QByteArray* line, int timeoutMs, qsizetype maxBytes = 1 << 20);
void close(int fd);

}  // namespace simsocket
