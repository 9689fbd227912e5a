/*
 * Implements the device side of a service socket. readExact and writeAll loop over recv and send
 * until the whole span has moved. Frames add a 4-byte big-endian length prefix, and messages parse
 * or serialise one property list inside a frame. shutdown and close share a mutex so another
 * thread can unblock or drop the descriptor.
 */
#include "FakeServicePeer.h"

#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Frames longer than 64 MiB are refused before any buffer is allocated, so a bad prefix cannot ask
// for up to 4 GiB.
constexpr quint32 kMaxFrame = 64u * 1024 * 1024;
}

bool FakeServicePeer::readExact(char* buffer, qint64 length) {
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::recv(fd_, buffer + got, size_t(length - got), 0);
        // An interrupted recv is retried. A return of zero means the peer closed, so a short
        // stream fails instead of yielding a partial buffer.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

QByteArray FakeServicePeer::readExact(qint64 length, bool* ok) {
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    const bool done = readExact(out.data(), length);
    if (ok)
        *ok = done;
    return done ? out : QByteArray();
}

bool FakeServicePeer::writeAll(const char* data, qint64 length) {
    qint64 sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL keeps a write to a closed client from raising SIGPIPE, so the failure comes
        // back as an error return instead.
        const ssize_t n = ::send(fd_, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool FakeServicePeer::readFrame(QByteArray& body) {
    char prefix[4];
    if (!readExact(prefix, 4))
        return false;
    const quint32 length = qFromBigEndian<quint32>(prefix);
    if (length > kMaxFrame)
        return false;
    bool ok = false;
    body = readExact(length, &ok);
    return ok;
}

bool FakeServicePeer::writeFrame(const QByteArray& body) {
    char prefix[4];
    qToBigEndian(quint32(body.size()), prefix);
    return writeAll(prefix, 4) && writeAll(body);
}

CFType FakeServicePeer::readMessage(bool* binary) {
    QByteArray body;
    if (!readFrame(body))
        return {};
    if (binary)
        *binary = body.startsWith("bplist00");
    return CFType::fromPlistData(body);
}

bool FakeServicePeer::writeMessage(const CFType& message, bool binary) {
    return writeFrame(message.toPlistData(binary ? CFType::BinaryFormat : CFType::XmlFormat));
}

void FakeServicePeer::shutdown() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void FakeServicePeer::close() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
