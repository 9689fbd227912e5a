// libFuzzer entry over what the device service clients read from a device:
// the input's first byte picks a client call, the rest is everything the
// "device" sends back (AFC packets, framed property lists, DeviceLink
// messages). Every call must end in a result or a std::runtime_error, and
// the paths made from a folder listing's names stay inside the folder.
#include "AfcConnection.h"
#include "CFType.h"
#include "ServiceConnection.h"
#include "mobiledevice_afc.h"
#include "mobiledevice_backup2.h"
#include "mobiledevice_file_relay.h"
#include "mobiledevice_link.h"
#include "mobiledevice_sync.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// A device that has sent the input and then closed; everything sent to it is accepted.
class ReplayConnection final : public ServiceConnection {
public:
    explicit ReplayConnection(QByteArray in) : in_(std::move(in)) {}
    int wait(int, bool) override { return open_ ? 1 : -1; }
    qint64 sendSome(const char*, qint64 length, int) override { return open_ ? length : -1; }
    qint64 receiveSome(char* buffer, qint64 length, int) override {
        if (!open_ || pos_ >= in_.size())
            return -1;
        const qint64 n = std::min<qint64>(length, in_.size() - pos_);
        std::memcpy(buffer, in_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

private:
    QByteArray in_;
    qsizetype pos_ = 0;
    bool open_ = true;
};

void run(uint8_t call, const std::shared_ptr<ReplayConnection>& c) {
    const AfcSocket afc{c, 0};
    const SyncDataClass contacts(QStringLiteral("com.apple.Contacts"), QStringLiteral("---"), QStringLiteral("now"));
    switch (call % 12) {
    case 0: {
        // Whatever names the device sends, every listed path lies one level below the folder.
        const QString folder = QStringLiteral("/DCIM");
        for (const QString& path : afcEntryPaths(folder, mobiledevice_afc_read_directory(afc, folder))) {
            const QString name = path.mid(folder.size() + 1);
            if (!path.startsWith(folder + QLatin1Char('/')) || name.isEmpty() || name == QLatin1String(".") ||
                name == QLatin1String("..") || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
                std::abort();
        }
        break;
    }
    case 1: {
        bool missing = false;
        (void)mobiledevice_afc_get_file_info(afc, QStringLiteral("/a"), &missing);
        break;
    }
    case 2: {
        // Exactly the space asked for: AddressSanitizer sees any byte past it.
        const quint32 length = 70000;
        auto buffer = std::make_unique<char[]>(length);
        (void)mobiledevice_afc_file_read(afc, 1, buffer.get(), length);
        break;
    }
    case 3: {
        const QByteArray data(40000, 'w');
        (void)mobiledevice_afc_file_write(afc, 1, data.constData(), quint32(data.size()));
        (void)mobiledevice_afc_file_open(afc, QStringLiteral("/a"), AfcOpenRead);
        (void)mobiledevice_afc_file_lock(afc, 1, 2);
        break;
    }
    case 4:
        mobiledevice_house_arrest_vend_container(*c, QStringLiteral("com.example.app"));
        break;
    case 5:
        mobiledevice_link_sc_version_exchange(*c);
        break;
    case 6: {
        CFType whole;
        (void)mobiledevice_link_sc_recv_process_message(*c, CFType(), &whole);
        break;
    }
    case 7:
        (void)mobiledevice_sync_get_all_records(*c, contacts);
        break;
    case 8:
        (void)mobiledevice_sync_send_changes(*c, CFType::newDictionary(), contacts, CFType());
        mobiledevice_sync_finish(*c, contacts);
        break;
    case 9:
        mobiledevice_file_relay_request(*c, {QStringLiteral("UserDatabases")});
        break;
    case 10:
        (void)mobiledevice_backup2_version_exchange(*c, {2.0, 2.1});
        break;
    case 11:
        mobiledevice_backup2_set_cloud_backup(*c, QStringLiteral("udid"), true);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    auto c = std::make_shared<ReplayConnection>(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    try {
        run(data[0], c);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
