#pragma once
// An open lockdown session with one device (connected, pairing checked,
// session started). Destroying or closing it stops the session and then
// disconnects. Used by one thread at a time.
#include "DeviceBackend.h"

#include <memory>

class DeviceSession {
public:
    DeviceSession() = default;
    explicit DeviceSession(std::unique_ptr<DeviceConnection> connection)
        : connection_(std::move(connection)) {}
    ~DeviceSession() { close(); }
    DeviceSession(DeviceSession&&) noexcept = default;
    DeviceSession& operator=(DeviceSession&& other) noexcept {
        if (this != &other) {
            close();
            connection_ = std::move(other.connection_);
        }
        return *this;
    }

    bool isOpen() const { return connection_ != nullptr; }
    DeviceConnection* operator->() const { return connection_.get(); }
    // Stop session, then disconnect; nothing when closed already.
    void close() {
        if (connection_) {
            connection_->stopSession();
            connection_.reset();
        }
    }

private:
    std::unique_ptr<DeviceConnection> connection_;
};
