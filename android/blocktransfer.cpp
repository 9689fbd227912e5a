/*
 * Moves a file's bytes over a peer connection as acknowledged blocks, in either direction.
 * sendFile pulls slices from a Reader (fileReader for a local QFile) and passes each to sendBlock,
 * which waits for the "." acknowledgement before the next slice is read, so only one block is ever
 * in flight. receiveFile mirrors this: it hands each block to a sink and then acknowledges it. The
 * sender ends with "." and waits for "$file:", which the receiving caller must send after
 * receiveFile returns.
 */
#include "blocktransfer.h"

#include "simpleprotocol.h"

#include <QFile>

#include <algorithm>

namespace blocktransfer {
namespace {
const QString kBlock = QStringLiteral("$block:");
const QString kDot = QStringLiteral(".");
}  // namespace

void sendBlock(QIODevice* peer, const char* data, qint64 length) {
    // The header line is queued, not flushed, so it leaves together with the bytes that are
    // flushed next.
    simpleprotocol::sendCommand(peer, kBlock, QString::number(length), false, -1);
    simpleprotocol::writeAll(peer, data, length, true, -1);
    simpleprotocol::expectCommand(peer, kDot, -1);
}

qint64 sendFile(QIODevice* peer, QByteArray& buffer, const Reader& read, const BeforeBlock& before,
                const BlockDone& done) {
    // The buffer is grown to the block size only once, and later calls reuse it. A buffer that is
    // already larger is kept as it is.
    if (buffer.size() < simpleprotocol::kSendBlockBytes)
        buffer.resize(simpleprotocol::kSendBlockBytes);
    qint64 sent = 0;
    for (;;) {
        if (before)
            before();
        const qint64 n = read(buffer.data(), simpleprotocol::kSendBlockBytes);
        // A Reader throws instead of returning a negative count, so 0 is the normal end. An empty
        // file sends no block at all.
        if (n <= 0)
            break;
        sendBlock(peer, buffer.constData(), n);
        sent += n;
        if (done)
            done(sent);
    }
    // This line is flushed because the sender now blocks until the "$file:" reply arrives.
    simpleprotocol::sendCommand(peer, kDot, QString(), true, -1);
    simpleprotocol::expectCommand(peer, QStringLiteral("$file:"), -1);
    return sent;
}

Reader fileReader(QIODevice* peer, QFile& file, const QString& path) {
    // The size is captured when the reader is made, so bytes appended to the file later are not
    // sent. The file is held by reference and must outlive the reader.
    return [peer, &file, path, size = file.size()](char* buffer, qint64 capacity) -> qint64 {
        const qint64 left = size - file.pos();
        if (left <= 0)
            return 0;
        // The read asks for no more than what remains: with 10 bytes left and a larger capacity,
        // it reads 10. A zero result before the captured size is reached means the file shrank.
        const qint64 n = file.read(buffer, std::min(capacity, left));
        if (n <= 0)
            throw simpleprotocol::LocalException(
                peer, QStringLiteral("read %1 failed. %2")
                          .arg(path, n < 0 ? file.errorString() : QStringLiteral("The file ended early.")));
        return n;
    };
}

qint64 receiveFile(QIODevice* peer, QByteArray& buffer, const Sink& sink) {
    qint64 received = 0;
    for (;;) {
        const QString line = simpleprotocol::readCommand(peer, -1);
        if (line == kDot)
            return received;
        if (!line.startsWith(kBlock))
            throw simpleprotocol::LocalException(peer, QStringLiteral("invalid command(.,$block:), ") + line);
        // The announced length is validated before it is used to grow the buffer.
        const qint64 n = simpleprotocol::blockSize(peer, line);
        if (buffer.size() < n)
            buffer.resize(n);
        simpleprotocol::readFully(peer, buffer.data(), n, -1);
        received += n;
        // The sink sees the running total including this block, before the acknowledgement goes
        // out, so a sink that throws leaves the block unacknowledged.
        sink(buffer.constData(), n, received);
        simpleprotocol::sendCommand(peer, kDot, QString(), true, -1);
    }
}

}  // namespace blocktransfer
