// Fuzz target: outside bytes read as a framed device message and as a
// property list through both value wrappers, every value read back.
#include "CFType.h"
#include "PlistNode.h"
#include "ServiceConnection.h"
#include "mobiledevice_socket.h"

#include <cstring>
#include <stdexcept>

namespace {

// Serves the fuzz input as what the device sends, then reports a closed peer.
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

void walk(const CFType& v, int depth) {
    if (depth > 32)
        return;
    (void)v.toDisplayString();
    (void)v.toPlistData(CFType::XmlFormat);
    for (const CFType& key : v.keys())
        walk(v.valueForKey(key), depth + 1);
    for (int i = 0; i < v.arrayCount(); ++i)
        walk(v.at(i), depth + 1);
}

void walk(const PlistNode& v, int depth) {
    if (depth > 32)
        return;
    (void)v.toString();
    (void)v.toByteArray();
    (void)v.toDateTime();
    const QMap<QString, PlistNode> map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        walk(it.value(), depth + 1);
    for (int i = 0; i < v.arraySize(); ++i)
        walk(v.at(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    walk(CFType::fromPlistData(bytes), 0);
    walk(PlistNode::fromData(bytes), 0);
    BufferConnection connection(bytes);
    try {
        walk(mobiledevice_recmsg(connection, CFType(), 1000), 0);
    } catch (const std::runtime_error&) {
        // a short or oversized frame is a protocol error, as it should be
    }
    return 0;
}
