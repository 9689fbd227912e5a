#pragma once
// A connection that serves bytes held in memory as what the device sends,
// then reports a closed peer; whatever is sent to it is taken and dropped.
// The bytes are shared with the caller's array, never copied.
#include "ServiceConnection.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

class BufferConnection : public ServiceConnection {
public:
    explicit BufferConnection(QByteArray bytes) : bytes_(std::move(bytes)) {}
    int wait(int, bool) override { return pos_ < bytes_.size() ? 1 : -1; }
    qint64 sendSome(const char*, qint64 length, int) override { return length; }
    qint64 receiveSome(char* buffer, qint64 length, int) override {
        const qint64 n = std::min<qint64>(length, bytes_.size() - pos_);
        if (n <= 0)
            return -1;
        std::memcpy(buffer, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    void close() override { pos_ = bytes_.size(); }
    bool isOpen() const override { return pos_ < bytes_.size(); }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};
