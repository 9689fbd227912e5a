#pragma once
// The device's end of a fake service connection, handed to a FakeService on
// its own thread: blocking reads and writes, and the 4-byte big-endian framing
// of property-list messages. Every call returns false (or an empty value)
// once the client closed or the backend shut the connection down.
#include "CFType.h"

#include <QByteArray>

#include <mutex>

class FakeServicePeer {
public:
    explicit FakeServicePeer(int fd) : fd_(fd) {}
    ~FakeServicePeer() { close(); }
    FakeServicePeer(const FakeServicePeer&) = delete;
    FakeServicePeer& operator=(const FakeServicePeer&) = delete;

    bool readExact(char* buffer, qint64 length);
    QByteArray readExact(qint64 length, bool* ok = nullptr);
    bool writeAll(const char* data, qint64 length);
    bool writeAll(const QByteArray& bytes) { return writeAll(bytes.constData(), bytes.size()); }

    // One frame's body; false at the end of the stream or on a length over 64 MiB.
    bool readFrame(QByteArray& body);
    bool writeFrame(const QByteArray& body);
    // One frame parsed; empty at the end of the stream or when the body is no property list.
    CFType readMessage(bool* binary = nullptr);
    bool writeMessage(const CFType& message, bool binary = false);

    int fd() const { return fd_; }
    // Unblocks a read or write in progress (any thread).
    void shutdown();
    void close();

private:
    std::mutex mutex_;  // guards fd_ against shutdown from another thread
    int fd_;
};
