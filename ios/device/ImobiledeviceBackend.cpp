#include "ImobiledeviceBackend.h"
#include "LibplistTree.h"
#include "PlistReader.h"

#include "ServiceAbort.h"
#include "ServiceConnection.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <poll.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr char kLabel[] = "quillobarte";
// One wait of an unlimited receive (about 24 days).
constexpr unsigned kUnlimitedSliceMs = unsigned(std::numeric_limits<int>::max());
// What a step answers that its thread's Cancel stopped between two of its own
// connections to usbmuxd; the caller turns it into the cancel (mobiledevice.h).
constexpr int kCancelled = -256;

// Runs call, one that connects to usbmuxd, unless the calling thread's work
// was cancelled: a slow device is not asked again after a Cancel.
template <class Call>
int unlessCancelled(Call call) {
    return ServiceAbort::requested() ? kCancelled : int(call());
}

void onEvent(const idevice_event_t* event, void* self) {
    // Network sightings are left out: the same device would arrive twice.
    if (!event || !event->udid || event->conn_type != CONNECTION_USBMUXD)
        return;
    if (event->event == IDEVICE_DEVICE_ADD)
        static_cast<ImobiledeviceBackend*>(self)->dispatch(DeviceEvent::Arrived, QString::fromUtf8(event->udid));
    else if (event->event == IDEVICE_DEVICE_REMOVE)
        static_cast<ImobiledeviceBackend*>(self)->dispatch(DeviceEvent::Left, QString::fromUtf8(event->udid));
}

// The pair record usbmuxd keeps for the device, or null.
PlistRef readPairRecord(const QByteArray& udid) {
    char* data = nullptr;
    uint32_t size = 0;
    if (usbmuxd_read_pair_record(udid.constData(), &data, &size) < 0 || !data)
        return {};
    PlistRef record = plistParsed(QByteArrayView(data, qsizetype(size)),
                                  QStringLiteral("usbmuxd's pair record of ") + QString::fromUtf8(udid));
    free(data);
    return record;
}

bool usbmuxdInstalled() {
    if (!qEnvironmentVariableIsEmpty("USBMUXD_SOCKET_ADDRESS"))
        return true;
    const QStringList dirs{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin"),
                           QStringLiteral("/usr/bin")};
    return !QStandardPaths::findExecutable(QStringLiteral("usbmuxd"), dirs).isEmpty();
}

int waitFd(int fd, int timeoutMs, bool forReading) {
    if (fd < 0)
        return -1;
    pollfd p{fd, short(forReading ? POLLIN : POLLOUT), 0};
    for (;;) {
        const int rc = poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return -1;
        return rc;
    }
}

class ImdServiceConnection final : public ServiceConnection {
public:
    ImdServiceConnection(idevice_t device, idevice_connection_t connection, bool tls)
        : device_(device), connection_(connection), tls_(tls) {
        setAbortSocket(fd());
    }
    ~ImdServiceConnection() override { close(); }

    int wait(int timeoutMs, bool forReading) override { return waitFd(fd(), timeoutMs, forReading); }

    qint64 sendSome(const char* data, qint64 length, int timeoutMs) override {
        if (!connection_)
            return -1;
        const int ready = wait(timeoutMs, false);
        if (ready <= 0)
            return ready;
        uint32_t sent = 0;
        const uint32_t chunk = uint32_t(std::min<qint64>(length, std::numeric_limits<int32_t>::max()));
        const idevice_error_t rc = idevice_connection_send(connection_, data, chunk, &sent);
        if (tls_ && rc != IDEVICE_E_SUCCESS) {
            close();  // part of the chunk may be out without being counted (see receiveSome)
            return -1;
        }
        return sent > 0 ? qint64(sent) : (rc == IDEVICE_E_SUCCESS ? 0 : -1);
    }

    qint64 receiveSome(char* buffer, qint64 length, int timeoutMs) override {
        if (!connection_)
            return -1;
        const uint32_t chunk = uint32_t(std::min<qint64>(length, std::numeric_limits<int32_t>::max()));
        for (;;) {
            // The library has no "forever": without a limit, wait in slices
            // long enough that a TLS record is never cut by one (below).
            const unsigned slice = timeoutMs > 0 ? unsigned(timeoutMs) : kUnlimitedSliceMs;
            uint32_t got = 0;
            const idevice_error_t rc = idevice_connection_receive_timeout(connection_, buffer, chunk, &got, slice);
            if (got > 0)
                return qint64(got);
            if (tls_) {
                // Over TLS the library reads until the whole chunk is in and,
                // on a time-out or error, drops what it had decrypted without
                // counting it: the stream can no longer be trusted, so later
                // reads fail instead of returning bytes from mid-message.
                close();
                return rc == IDEVICE_E_TIMEOUT ? 0 : -1;
            }
            if (rc != IDEVICE_E_TIMEOUT)
                return -1;
            if (timeoutMs > 0)
                return 0;
        }
    }

    void close() override {
        setAbortSocket(-1);
        if (connection_)
            idevice_disconnect(connection_);
        if (device_)
            idevice_free(device_);
        connection_ = nullptr;
        device_ = nullptr;
    }

    bool isOpen() const override { return connection_ != nullptr; }

private:
    int fd() const {
        int fd = -1;
        if (connection_)
            idevice_connection_get_fd(connection_, &fd);
        return fd;
    }

    idevice_t device_;
    idevice_connection_t connection_;
    bool tls_;
};

class ImdLockdown final : public DeviceConnection {
public:
    ImdLockdown(const QString& udid, idevice_t device, lockdownd_client_t client)
        : udid_(udid.toUtf8()), device_(device), client_(client) {}
    ~ImdLockdown() override {
        stopSession();
        lockdownd_client_free(client_);
        idevice_free(device_);
    }

    bool isPaired() override { return bool(readPairRecord(udid_)); }

    int pair() override { return lockdownd_pair(client_, nullptr); }

    int validatePairing() override {
        // Devices before iOS 7 must validate to trust the host; later ones
        // refuse the request.
        const int major = std::atoi(copyValue(QString(), QStringLiteral("ProductVersion")).toString().toUtf8());
        return major > 0 && major < 7 ? unlessCancelled([&] { return lockdownd_validate_pair(client_, nullptr); }) : 0;
    }

    int startSession() override {
        const PlistRef record = readPairRecord(udid_);
        const PlistValue* host = record ? record->value("HostID") : nullptr;
        const QByteArray hostId = host && host->kind() == PlistKind::String ? host->bytes().toByteArray() : QByteArray();
        if (hostId.isEmpty())
            return LOCKDOWN_E_INVALID_HOST_ID;
        return unlessCancelled([&] { return lockdownd_start_session(client_, hostId.constData(), &sessionId_, nullptr); });
    }

    void stopSession() override {
        if (sessionId_) {
            lockdownd_stop_session(client_, sessionId_);
            free(sessionId_);
            sessionId_ = nullptr;
        }
    }

    CFType copyValue(const QString& domain, const QString& key) override {
        const QByteArray d = domain.toUtf8(), k = key.toUtf8();
        plist_t value = nullptr;
        if (lockdownd_get_value(client_, d.isEmpty() ? nullptr : d.constData(), k.isEmpty() ? nullptr : k.constData(),
                                &value) != LOCKDOWN_E_SUCCESS) {
            plist_free(value);
            return {};
        }
        const QString name = domain.isEmpty() ? key : domain + QLatin1Char(' ') + key;
        const CFType read(libplisttree::treeOf(value, QStringLiteral("the lockdown value ") + name));
        plist_free(value);
        return read;
    }

    int setValue(const QString& domain, const QString& key, const CFType& value) override {
        if (!value.ref())
            return LOCKDOWN_E_INVALID_ARG;
        // The library takes the value over and frees it.
        return lockdownd_set_value(client_, domain.toUtf8().constData(), key.toUtf8().constData(),
                                   static_cast<plist_t>(libplisttree::nodeOf(value.ref())));
    }

    int startService(const QString& name, std::unique_ptr<ServiceConnection>& out) override {
        lockdownd_service_descriptor_t service = nullptr;
        lockdownd_error_t rc = lockdownd_start_service(client_, name.toLatin1().constData(), &service);
        if (rc != LOCKDOWN_E_SUCCESS || !service) {
            lockdownd_service_descriptor_free(service);
            return rc != LOCKDOWN_E_SUCCESS ? rc : LOCKDOWN_E_UNKNOWN_ERROR;
        }
        // The service connection gets a device handle of its own: it outlives
        // this lockdown connection.
        idevice_t device = nullptr;
        idevice_connection_t connection = nullptr;
        int code = unlessCancelled([&] { return idevice_new_with_options(&device, udid_.constData(), IDEVICE_LOOKUP_USBMUX); });
        if (code == IDEVICE_E_SUCCESS)
            code = unlessCancelled([&] { return idevice_connect(device, service->port, &connection); });
        const bool tls = service->ssl_enabled != 0;
        if (code == IDEVICE_E_SUCCESS && tls)
            code = unlessCancelled([&] { return idevice_connection_enable_ssl(connection); });
        lockdownd_service_descriptor_free(service);
        if (code != IDEVICE_E_SUCCESS) {
            if (connection)
                idevice_disconnect(connection);
            if (device)
                idevice_free(device);
            return code;
        }
        out = std::make_unique<ImdServiceConnection>(device, connection, tls);
        return 0;
    }

private:
    QByteArray udid_;
    idevice_t device_;
    lockdownd_client_t client_;
    char* sessionId_ = nullptr;
};

// libimobiledevice's TLS (the lockdown session and TLS services) writes
// through OpenSSL's plain socket BIO, which raises SIGPIPE when the device has
// gone; by default that ends the program. Ignored, such a write fails with
// EPIPE and the operation reports an error. A handler installed by someone
// else is left alone.
void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

}  // namespace

ImobiledeviceBackend::ImobiledeviceBackend() { ignoreSigpipe(); }

ImobiledeviceBackend::~ImobiledeviceBackend() { unsubscribe(); }

bool ImobiledeviceBackend::probe(QString& reason) {
    usbmuxd_device_info_t* list = nullptr;
    const int count = usbmuxd_get_device_list(&list);
    if (list)
        usbmuxd_device_list_free(&list);
    if (count >= 0)
        return true;
    // udev starts usbmuxd when a device is plugged in and it quits when the
    // last one leaves, so mostly it is not running yet: being installed is
    // enough, the subscription waits for it.
    if (usbmuxdInstalled()) {
        qInfo("usbmuxd is not running (error %d); iOS devices join when it starts", count);
        return true;
    }
    reason = QStringLiteral("usbmuxd is not installed");
    return false;
}

bool ImobiledeviceBackend::subscribe(EventHandler handler, QString& reason) {
    unsubscribe();
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        present_.clear();
        stopping_ = false;
    }
    {
        std::lock_guard lock(libraryMutex_);
        const idevice_error_t rc = idevice_event_subscribe(onEvent, this);
        if (rc != IDEVICE_E_SUCCESS) {
            std::lock_guard handlerLock(mutex_);
            handler_ = nullptr;
            reason = QStringLiteral("usbmuxd refused the device notifications (error %1)").arg(int(rc));
            return false;
        }
        listening_ = true;
    }
    watcher_ = std::thread([this] { watch(); });
    return true;
}

void ImobiledeviceBackend::stopWatching() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
}

void ImobiledeviceBackend::unsubscribe() {
    stopWatching();
    {
        // Waits for a handler that is running: it holds the same lock.
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
        present_.clear();
    }
    std::lock_guard lock(libraryMutex_);
    if (listening_)
        idevice_event_unsubscribe();
    listening_ = false;
}

void ImobiledeviceBackend::watch() {
    // What the listener missed, seen on the last look: acted on only when the
    // next look agrees, so an event on its way is not taken for a miss.
    QSet<QString> missedArrivals, missedDepartures;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; }))
                return;
        }
        usbmuxd_device_info_t* list = nullptr;
        const int count = usbmuxd_get_device_list(&list);
        QSet<QString> listed;
        for (int i = 0; i < count; ++i)
            if (list[i].conn_type == CONNECTION_TYPE_USB)
                listed.insert(QString::fromUtf8(list[i].udid, qsizetype(strnlen(list[i].udid, sizeof list[i].udid))));
        if (list)
            usbmuxd_device_list_free(&list);

        QSet<QString> arrivals, departures;
        {
            std::lock_guard lock(mutex_);
            arrivals = listed - present_;
            departures = present_ - listed;
        }
        const QSet<QString> arrived = arrivals & missedArrivals, left = departures & missedDepartures;
        missedArrivals = arrivals;
        missedDepartures = departures;
        for (const QString& udid : left)
            dispatch(DeviceEvent::Left, udid);
        for (const QString& udid : arrived)
            dispatch(DeviceEvent::Arrived, udid);
        if (count >= 0 && !arrived.isEmpty()) {
            // A listener that lost usbmuxd does not come back by itself.
            std::lock_guard lock(libraryMutex_);
            if (listening_)
                idevice_event_unsubscribe();
            listening_ = idevice_event_subscribe(onEvent, this) == IDEVICE_E_SUCCESS;
        }
    }
}

void ImobiledeviceBackend::dispatch(DeviceEvent event, const QString& udid) {
    std::lock_guard lock(mutex_);
    // A listener made anew reports the present devices again.
    const bool changed = event == DeviceEvent::Arrived ? !present_.contains(udid) : present_.contains(udid);
    if (event == DeviceEvent::Arrived)
        present_.insert(udid);
    else
        present_.remove(udid);
    if (changed && handler_)
        handler_(event, udid);
}

int ImobiledeviceBackend::connect(const QString& udid, std::unique_ptr<DeviceConnection>& out) {
    idevice_t device = nullptr;
    const QByteArray id = udid.toUtf8();
    if (idevice_error_t rc = idevice_new_with_options(&device, id.constData(), IDEVICE_LOOKUP_USBMUX);
        rc != IDEVICE_E_SUCCESS)
        return rc;
    lockdownd_client_t client = nullptr;
    if (const int rc = unlessCancelled([&] { return lockdownd_client_new(device, &client, kLabel); });
        rc != LOCKDOWN_E_SUCCESS) {
        idevice_free(device);
        return rc;
    }
    out = std::make_unique<ImdLockdown>(udid, device, client);
    return 0;
}
