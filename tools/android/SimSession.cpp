/*
 * Blocking I/O for one simulated-app service over a socket. fill and waitReadable move received
 * bytes into pending_, and readLine, readExact, expect and expectExactly take from that buffer, so
 * bytes received past a line wait for the next read. Senders write straight to the socket. The two
 * file-transfer pairs run the block protocol in lockstep, one acknowledgement per block. Failures
 * throw SimError; expect, expectExactly and receiveFile first send an "$error:" line so the
 * computer learns why.
 */
#include "SimSession.h"

#include "SimCompanionApp.h"
#include "SimSocket.h"

#include <QBuffer>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {
// A phone gives up on a silent computer after this long.
constexpr int kPeerTimeoutMs = 60000;
// Cap on buffered bytes without a newline. It is checked only while no newline is buffered, so
// pending_ may pass it by up to one 64 KiB receive before readLine throws.
constexpr qsizetype kMaxLine = 1 << 20;
}  // namespace

SimSession::SimSession(SimCompanionApp& app, int fd, QString scheme, QString service)
    : app_(app), fd_(fd), scheme_(std::move(scheme)), service_(std::move(service)) {}

QDir SimSession::fixtureDir() const { return app_.fixtureDir(); }

// Appends one receive of up to 64 KiB to pending_. It returns false when the peer closed (0) or on
// an error other than EINTR; EINTR is retried.
bool SimSession::fill() {
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending_.append(buf, n);
        return true;
    }
}

void SimSession::waitReadable() {
    // The stopping() check also ends the service when data arrived just as the app began to stop.
    if (!simsocket::waitReadable(fd_, kPeerTimeoutMs, app_.stopFlag()) || app_.stopping())
        throw SimError(QStringLiteral("%1: no data from the computer").arg(service_));
    if (!fill())
        throw SimError(QStringLiteral("%1: the computer closed the connection").arg(service_));
}

QByteArray SimSession::readLine() {
    for (;;) {
        const qsizetype nl = pending_.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            app_.record(service_, line);
            return line;
        }
        if (pending_.size() > kMaxLine)
            throw SimError(QStringLiteral("%1: line too long").arg(service_));
        waitReadable();
    }
}

QByteArray SimSession::expect(const QByteArray& prefix) {
    const QByteArray line = readLine();
    if (!line.startsWith(prefix)) {
        const QString why = QStringLiteral("unexpected [%1], wanted [%2]")
                                .arg(QString::fromLatin1(line), QString::fromLatin1(prefix));
        sendError(why);
        throw SimError(why);
    }
    return line;
}

// Uses bytes already buffered after the preceding line first, and waits only when short. For
// example, after "$block:10" with 4 bytes buffered, receives continue until 6 more arrive.
QByteArray SimSession::readExact(qint64 n) {
    while (pending_.size() < n)
        waitReadable();
    QByteArray bytes = pending_.left(n);
    pending_.remove(0, n);
    return bytes;
}

void SimSession::sendRaw(const QByteArray& bytes) {
    if (!simsocket::sendAll(fd_, bytes))
        throw SimError(QStringLiteral("%1: the computer closed the connection").arg(service_));
}

void SimSession::sendLine(const QByteArray& line) { sendRaw(line + '\n'); }

void SimSession::sendCommand(const QByteArray& command, const QByteArray& payload) { sendLine(command + payload); }

// The send result is ignored; each caller here throws right after.
void SimSession::sendError(const QString& message) {
    simsocket::sendAll(fd_, "$error:" + field(message) + '\n');
}

QByteArray SimSession::expectExactly(const QByteArray& line) {
    const QByteArray got = readLine();
    if (got != line) {
        const QString why = QStringLiteral("unexpected [%1], wanted exactly [%2]")
                                .arg(QString::fromLatin1(got), QString::fromLatin1(line));
        sendError(why);
        throw SimError(why);
    }
    return got;
}

void SimSession::sendFile(const QByteArray& data, qint64 blockSize) {
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    sendFile(source, blockSize);
}

// Each block waits for its "." before the next is read, so at most one block is in flight. An
// empty source sends only the closing ".".
void SimSession::sendFile(QIODevice& source, qint64 blockSize) {
    for (;;) {
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty())
            break;
        sendRaw("$block:" + QByteArray::number(block.size()) + '\n' + block);
        expectExactly(".");
    }
    sendLine(".");
    expectExactly("$file:");
}

QByteArray SimSession::receiveFile() {
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    receiveFile(sink);
    return sink.data();
}

qint64 SimSession::receiveFile(QIODevice& sink) {
    qint64 total = 0;
    for (;;) {
        const QByteArray line = readLine();
        if (line == ".") {
            sendLine("$file:");
            return total;
        }
        if (!line.startsWith("$block:")) {
            sendError(QStringLiteral("invalid command [%1]").arg(QString::fromLatin1(line)));
            throw SimError(QStringLiteral("%1: not a block line").arg(service_));
        }
        // A plain decimal count: no sign, no blanks.
        const QByteArray digits = line.mid(7);
        // "$block:" is 7 bytes, and at most 9 digits keeps toLongLong from overflowing. Anything
        // not plain becomes 0 and is rejected, as are counts above 64 MiB. So "$block:+5" and
        // "$block:0" fail, and "$block:4096" reads 4096 bytes.
        const bool plain = !digits.isEmpty() && digits.size() <= 9 &&
                           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 n = plain ? digits.toLongLong() : 0;
        if (n <= 0 || n > (64 << 20)) {
            sendError(QStringLiteral("invalid block size"));
            throw SimError(QStringLiteral("%1: bad block size").arg(service_));
        }
        const QByteArray block = readExact(n);
        if (sink.write(block) != n)
            throw SimError(QStringLiteral("%1: cannot store the file").arg(service_));
        total += n;
        sendLine(".");
    }
}
