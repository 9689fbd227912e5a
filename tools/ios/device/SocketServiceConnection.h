#pragma once
// A ServiceConnection over a plain stream socket that it owns: the client end
// of the fake backend's socketpairs.
#include "ServiceConnection.h"

class SocketServiceConnection final : public ServiceConnection {
public:
    explicit SocketServiceConnection(int fd) : fd_(fd) { setAbortSocket(fd); }
    ~SocketServiceConnection() override { close(); }

    int wait(int timeoutMs, bool forReading) override;
    qint64 sendSome(const char* data, qint64 length, int timeoutMs) override;
    qint64 receiveSome(char* buffer, qint64 length, int timeoutMs) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    int socket() const { return fd_; }

private:
    int fd_;
};
