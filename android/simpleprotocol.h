#pragma once
// The companion app's line protocol: "$name:" command lines with
// comma-separated Base64 fields, and raw "$block:n" data blocks, one TCP
// connection per job. The functions work on any QIODevice; the system passes a
// connected QTcpSocket owned by the calling thread.
//
// Time limits apply to each single wait and start afresh at every wait; -1
// waits without limit. Every wait also honours the thread's CancelScope (it
// throws the integer -1 within CancelScope::kSliceMs of a cancel). Failures:
// SocketDataTransferException for I/O, RemoteException for the peer's
// "$error:", LocalException for what the system refuses (the peer is told).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

class QIODevice;

namespace simpleprotocol {

// A line longer than this fails the job (no command line comes near it).
constexpr qsizetype kMaxLineBytes = 1 << 20;
// The largest "$block:" the system accepts from a peer.
constexpr qint64 kMaxBlockBytes = 16 << 20;
// A data line (a message part's Base64 bytes) may carry as much as a block:
// phones send a whole part on one line.
constexpr qsizetype kMaxDataLineBytes = (kMaxBlockBytes + 2) / 3 * 4;
// The block size the system sends.
constexpr qint64 kSendBlockBytes = 0x80000;

class SocketDataTransferException : public std::runtime_error {
public:
    explicit SocketDataTransferException(const QString& message);
};

class RemoteException : public std::runtime_error {
public:
    explicit RemoteException(const QString& message);
};

class LocalException : public std::runtime_error {
public:
    // Sends "$error:" + Base64(message) to peer (flushed, bounded) before the
    // caller throws; a failed send raises SocketDataTransferException instead.
    LocalException(QIODevice* peer, const QString& message);
};

// One line without its "\n"; every "\r" is dropped; bytes are taken as
// Latin-1. A line of more than maxBytes bytes before its "\n" ("\r"
// counted) raises SocketDataTransferException.
QString readLine(QIODevice* device, int timeoutMs, qsizetype maxBytes = kMaxLineBytes);
// The same line as its bytes.
QByteArray readLineBytes(QIODevice* device, int timeoutMs, qsizetype maxBytes = kMaxLineBytes);
// Exactly length bytes; returns at once when length <= 0.
void readFully(QIODevice* device, char* buffer, qint64 length, int timeoutMs);
// Exactly length bytes; with flush, waits until the socket has handed every
// queued byte to the system. Returns at once, without flushing, when length <= 0.
void writeAll(QIODevice* device, const char* data, qint64 length, bool flush, int timeoutMs);
void writeString(QIODevice* device, const QString& text, bool flush, int timeoutMs);
// command + argument + "\n". Text holding CR, LF or NUL is refused with
// std::invalid_argument before anything is written: it would split the line.
void sendCommand(QIODevice* device, const QString& command, const QString& argument, bool flush, int timeoutMs);
// The next line; an empty one raises "Null command.", "$error:" RemoteException.
QString readCommand(QIODevice* device, int timeoutMs, qsizetype maxBytes = kMaxLineBytes);
// The same command as its bytes (a message part's Base64 data line).
QByteArray readCommandBytes(QIODevice* device, int timeoutMs, qsizetype maxBytes = kMaxLineBytes);
// The next command, which must begin with prefix; returns the whole line.
QString expectCommand(QIODevice* device, const QString& prefix, int timeoutMs);
// The byte count of a "$block:" line, checked to lie in 1..kMaxBlockBytes;
// anything else raises LocalException on device.
qint64 blockSize(QIODevice* device, const QString& blockLine);

// True when text can travel on a line (no CR, LF or NUL).
bool isLineSafe(const QString& text);
// Base64 of the UTF-8 bytes, and back (characters outside the alphabet are skipped).
QString encodeField(const QString& text);
QString decodeField(const QString& field);

// A port for the next service address: ((minute mod 4) + 1) * 10000 +
// second * 100 + counter, the counter running 1..99 process-wide. Thread-safe.
int nextLocalPort();
// The same rule at a given local time, advancing the shared counter.
int localPortAt(int minute, int second);

}  // namespace simpleprotocol

namespace simpleprotocol_testing {
// Sets the port counter, so that a test can start from a known value.
void setPortCounter(int value);
// Replaces the clock rule of nextLocalPort (tests that run side by side in
// several processes pick free ports instead); an empty function restores it.
void setPortPicker(std::function<int()> picker);
}
