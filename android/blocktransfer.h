#pragma once
// File contents on a companion-app connection: "$block:n" lines each followed
// by n raw bytes and acknowledged with "." by the receiver, closed by "."
// which the receiver answers with "$file:". Every wait is without limit and
// honours the thread's CancelScope. Throws the simpleprotocol exceptions.
#include <QByteArray>
#include <QString>

#include <functional>

class QFile;
class QIODevice;

namespace blocktransfer {

// The next slice of the file being sent into buffer (at most
// simpleprotocol::kSendBlockBytes): its byte count, 0 at the end. A failure
// throws, so that a short or broken source is never closed with ".".
using Reader = std::function<qint64(char* buffer, qint64 capacity)>;
// Told the total sent so far after each acknowledged block.
using BlockDone = std::function<void(qint64 sent)>;
// Called before each block is read (the cancel test and the progress report).
using BeforeBlock = std::function<void()>;

// Sends blocks until read gives 0 (none for an empty file), then "." and
// waits for "$file:". buffer is grown once and reused. Returns the bytes sent.
qint64 sendFile(QIODevice* peer, QByteArray& buffer, const Reader& read, const BeforeBlock& before,
                const BlockDone& done);

// Reads file (open, at its start) as long as it is now; a read that fails or
// finds the file shorter raises LocalException "read <path> failed. <why>"
// on peer, so that a file shrinking while it is sent fails instead of looping.
Reader fileReader(QIODevice* peer, QFile& file, const QString& path);

// One block: "$block:n" (queued) and the bytes (flushed), then waits for ".".
void sendBlock(QIODevice* peer, const char* data, qint64 length);

// Receives blocks until ".", checking each size (simpleprotocol::blockSize),
// and acknowledges each with "." after handing its bytes to sink. A line that
// is neither "." nor a block fails with "invalid command(.,$block:), " + line,
// which the peer is told. buffer grows to the largest block. Returns the
// bytes received; the caller answers the final "." with "$file:".
using Sink = std::function<void(const char* data, qint64 length, qint64 received)>;
qint64 receiveFile(QIODevice* peer, QByteArray& buffer, const Sink& sink);

}  // namespace blocktransfer
