/*
 * Emulates the usbmuxd daemon on a Unix socket, backed by a FakeDeviceBackend. The constructor
 * binds and listens, subscribes to device events and starts an accept thread; each client then
 * gets its own thread running serveClient. Plist packets behind a 16-byte header drive device
 * listing, event listening, pair records and Connect. A Connect to the lockdown port is answered
 * in-process by serveLockdown, while a port handed out by StartService is bridged byte for byte to
 * that service's socket. mutex_ guards ids, present devices, listeners, pending services and
 * threads.
 */
#include "FakeUsbmuxd.h"

#include "FakeServicePeer.h"
#include "SocketServiceConnection.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The message type placed in the header of each packet written here.
constexpr quint32 kMessagePlist = 8;
constexpr quint16 kLockdownPort = 62078;
constexpr quint32 kResultOk = 0, kResultBadCommand = 1, kResultBadDevice = 2, kResultConnRefused = 3;
// A packet longer than 1 MiB, or shorter than its own header, ends that client's session in
// readPacket.
constexpr quint32 kMaxPacket = 1u << 20;

// The usbmuxd header: four 32-bit fields in host order (little-endian here).
struct MuxHeader {
    // Read and written as raw memory, so the layout must stay four 32-bit fields. length counts
    // the header too: a 300-byte plist gives length 316.
    quint32 length, version, message, tag;
};

bool readPacket(FakeServicePeer& peer, MuxHeader& h, CFType& body) {
    if (!peer.readExact(reinterpret_cast<char*>(&h), sizeof h) || h.length < sizeof h || h.length > kMaxPacket)
        return false;
    bool ok = false;
    const QByteArray payload = peer.readExact(h.length - sizeof h, &ok);
    body = CFType::fromPlistData(payload);
    return ok;
}

bool writePacket(FakeServicePeer& peer, quint32 tag, const CFType& body) {
    const QByteArray xml = body.toPlistData(CFType::XmlFormat);
    // The tag echoes the request's tag so the client can match the reply; event packets use tag 0.
    const MuxHeader h{quint32(sizeof(MuxHeader) + xml.size()), 1, kMessagePlist, tag};
    return peer.writeAll(reinterpret_cast<const char*>(&h), sizeof h) && peer.writeAll(xml);
}

CFType result(quint32 number) {
    CFType r = CFType::newDictionary();
    r.set(QStringLiteral("MessageType"), CFType::fromString(QStringLiteral("Result")))
        .set(QStringLiteral("Number"), CFType::fromLongLong(number));
    return r;
}

// Lockdown answers a failure with the error's name, which libimobiledevice
// turns back into its code.
QString lockdownError(int code) {
    switch (code) {
    case -12: return QStringLiteral("MissingValue");
    case -13: return QStringLiteral("GetProhibited");
    case -14: return QStringLiteral("SetProhibited");
    case -17: return QStringLiteral("PasswordProtected");
    case -18: return QStringLiteral("UserDeniedPairing");
    case -19: return QStringLiteral("PairingDialogResponsePending");
    case -21: return QStringLiteral("InvalidHostID");
    case -22: return QStringLiteral("SessionActive");
    case -23: return QStringLiteral("SessionInactive");
    case -26: return QStringLiteral("MissingService");
    case -27: return QStringLiteral("InvalidService");
    case -28: return QStringLiteral("ServiceLimit");
    // Codes without a name come back with their number, e.g. -256 for an unsupported request gives
    // "UnknownError -256".
    default: return QStringLiteral("UnknownError %1").arg(code);
    }
}

}  // namespace

// An empty socketPath puts the socket file inside dir_.
FakeUsbmuxd::FakeUsbmuxd(FakeDeviceBackend& model, const QString& socketPath)
    : model_(model),
      path_(QFile::encodeName(socketPath.isEmpty() ? dir_.filePath(QStringLiteral("usbmuxd")) : socketPath)) {
    const QByteArray& path = path_;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for its terminating zero, so a path as long as the array is refused. On
    // any failure the constructor returns before subscribing or starting the accept thread.
    if (!dir_.isValid() || size_t(path.size()) >= sizeof addr.sun_path)
        return;
    ::unlink(path.constData());  // left by an earlier daemon on the same path
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listenFd_ = fd;
    QString reason;
    model_.subscribe([this](DeviceEvent e, const QString& udid) { onEvent(e, udid); }, reason);
    // The accept thread starts only after listenFd_ is set, because acceptLoop reads it without
    // the lock.
    start([this] { acceptLoop(); });
}

FakeUsbmuxd::~FakeUsbmuxd() {
    // Unsubscribing first stops onEvent from being called while the object is torn down.
    model_.unsubscribe();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // stopping_ makes acceptLoop close anything it accepts next. Shutting down the listening
        // socket and each peer wakes threads blocked in accept, recv or poll, so the joins below
        // can finish.
        stopping_ = true;
        if (listenFd_ >= 0)
            ::shutdown(listenFd_, SHUT_RDWR);
        for (const auto& peer : peers_)
            peer->shutdown();
        // The threads are joined outside the lock, because serving threads take mutex_ themselves.
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        t.join();
    // The listening descriptor is closed only after the joins, so acceptLoop never uses a
    // descriptor number that was reused.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.constData());  // gone, as a stopped usbmuxd's socket is
    }
}

QByteArray FakeUsbmuxd::socketAddress() const {
    return "UNIX:" + path_;
}

void FakeUsbmuxd::start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(work));
}

void FakeUsbmuxd::acceptLoop() {
    for (;;) {
        // accept4 blocks without the lock. Taking the lock afterwards makes the stopping_ check
        // and the registration of the peer and its thread atomic with the destructor's shutdown.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (fd < 0 || stopping_) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // The peer is shared by peers_, its thread and possibly listeners_, and its own thread
        // closes it when serveClient returns.
        auto peer = std::make_shared<FakeServicePeer>(fd);
        peers_.push_back(peer);
        threads_.emplace_back([this, peer] {
            serveClient(peer);
            peer->close();
        });
    }
}

quint32 FakeUsbmuxd::deviceId(const QString& udid) {
    std::lock_guard lock(mutex_);
    auto it = ids_.find(udid);
    // Ids are handed out from 1 in order of first sight and never removed: the first udid gets 1,
    // the second 2.
    if (it == ids_.end())
        it = ids_.insert(udid, quint32(ids_.size() + 1));
    return *it;
}

QString FakeUsbmuxd::udidOf(quint32 id) {
    std::lock_guard lock(mutex_);
    // An unknown id yields an empty string, which Connect answers as a bad device.
    return ids_.key(id);
}

QStringList FakeUsbmuxd::presentDevices() {
    std::lock_guard lock(mutex_);
    return present_;
}

CFType FakeUsbmuxd::attachedMessage(const QString& udid) {
    // The id is assigned first, under its own lock, because attachedMessageLocked only reads ids_
    // and would give 0 for an unseen udid.
    deviceId(udid);
    std::lock_guard lock(mutex_);
    return attachedMessageLocked(udid);
}

CFType FakeUsbmuxd::attachedMessageLocked(const QString& udid) {
    const quint32 id = ids_.value(udid);
    CFType props = CFType::newDictionary();
    props.set(QStringLiteral("ConnectionType"), CFType::fromString(QStringLiteral("USB")))
        .set(QStringLiteral("DeviceID"), CFType::fromLongLong(id))
        .set(QStringLiteral("LocationID"), CFType::fromLongLong(0))
        .set(QStringLiteral("ProductID"), CFType::fromLongLong(0x12a8))
        .set(QStringLiteral("SerialNumber"), CFType::fromString(udid));
    CFType m = CFType::newDictionary();
    m.set(QStringLiteral("MessageType"), CFType::fromString(QStringLiteral("Attached")))
        .set(QStringLiteral("DeviceID"), CFType::fromLongLong(id))
        .set(QStringLiteral("Properties"), props);
    return m;
}

void FakeUsbmuxd::onEvent(DeviceEvent event, const QString& udid) {
    CFType m;
    // The message is built before taking mutex_, since attachedMessage and deviceId lock it
    // themselves and std::mutex is not recursive.
    if (event == DeviceEvent::Arrived) {
        m = attachedMessage(udid);
    } else {
        m = CFType::newDictionary();
        m.set(QStringLiteral("MessageType"), CFType::fromString(QStringLiteral("Detached")))
            .set(QStringLiteral("DeviceID"), CFType::fromLongLong(deviceId(udid)));
    }
    std::lock_guard lock(mutex_);
    // present_ changes under the same lock as the broadcast and as Listen's registration. A new
    // listener therefore sees each arrival either in its initial list or as an event, never both
    // and never neither.
    if (event == DeviceEvent::Arrived)
        present_.append(udid);
    else
        present_.removeAll(udid);
    // A listener's connection stays in listeners_ until its own serveClient loop ends.
    for (const auto& listener : listeners_)
        writePacket(*listener, 0, m);
}

void FakeUsbmuxd::announcePaired(const QString& udid) {
    CFType m = CFType::newDictionary();
    m.set(QStringLiteral("MessageType"), CFType::fromString(QStringLiteral("Paired")))
        .set(QStringLiteral("DeviceID"), CFType::fromLongLong(deviceId(udid)));
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_)
        writePacket(*listener, 0, m);
}

void FakeUsbmuxd::setBeforeRequest(std::function<void(const QString& type)> hook) {
    std::lock_guard lock(mutex_);
    beforeRequest_ = std::move(hook);
}

void FakeUsbmuxd::serveClient(const std::shared_ptr<FakeServicePeer>& peer) {
    MuxHeader h{};
    CFType request;
    while (readPacket(*peer, h, request)) {
        const QString type = request.value(QStringLiteral("MessageType")).toString();
        std::function<void(const QString&)> hold;
        {
            std::lock_guard lock(mutex_);
            // The hook is copied under the lock and called outside it, so it may block to hold a
            // request back without stalling other clients or setBeforeRequest.
            hold = beforeRequest_;
        }
        if (hold)
            hold(type);
        if (type == QLatin1String("ListDevices")) {
            // Only present devices are listed, in arrival order, each as a full Attached message.
            CFType list = CFType::newArray();
            for (const QString& udid : presentDevices())
                list.append(attachedMessage(udid));
            CFType reply = CFType::newDictionary();
            reply.set(QStringLiteral("DeviceList"), list);
            writePacket(*peer, h.tag, reply);
        } else if (type == QLatin1String("Listen")) {
            std::lock_guard lock(mutex_);  // every announced device has its id already
            // The Listen result goes out before the initial Attached packets, and all of this
            // happens under the lock onEvent needs, so later events follow them.
            writePacket(*peer, h.tag, result(kResultOk));
            listeners_.push_back(peer);
            for (const QString& udid : std::as_const(present_))
                writePacket(*peer, 0, attachedMessageLocked(udid));
        } else if (type == QLatin1String("ReadPairRecord")) {
            const QString udid = request.value(QStringLiteral("PairRecordID")).toString();
            // Only paired devices have a record. It holds fixed host and system ids and is sent as
            // plist data nested inside the reply.
            if (!model_.isPaired(udid)) {
                writePacket(*peer, h.tag, result(kResultBadDevice));
                continue;
            }
            CFType record = CFType::newDictionary();
            record.set(QStringLiteral("HostID"), CFType::fromString(QStringLiteral("FAKE-HOST-ID")))
                .set(QStringLiteral("SystemBUID"), CFType::fromString(QStringLiteral("FAKE-BUID")));
            CFType reply = CFType::newDictionary();
            reply.set(QStringLiteral("PairRecordData"),
                      CFType::fromByteArray(record.toPlistData(CFType::XmlFormat)));
            writePacket(*peer, h.tag, reply);
        } else if (type == QLatin1String("ReadBUID")) {
            CFType reply = CFType::newDictionary();
            reply.set(QStringLiteral("BUID"), CFType::fromString(QStringLiteral("FAKE-BUID")));
            writePacket(*peer, h.tag, reply);
        } else if (type == QLatin1String("SavePairRecord") || type == QLatin1String("DeletePairRecord")) {
            // Saving and deleting records answer success and store nothing.
            writePacket(*peer, h.tag, result(kResultOk));
        } else if (type == QLatin1String("Connect")) {
            const QString udid = udidOf(quint32(request.value(QStringLiteral("DeviceID")).toLongLong()));
            // The port arrives in network byte order: the lockdown port 62078 (0xF27E) is sent as
            // 32498 (0x7EF2), and ntohs turns it back.
            const quint16 port = ntohs(quint16(request.value(QStringLiteral("PortNumber")).toLongLong()));
            // A device needs a known id and must still be attached, so a known but detached device
            // gets the bad-device result.
            if (udid.isEmpty() || !model_.attachedDevices().contains(udid)) {
                writePacket(*peer, h.tag, result(kResultBadDevice));
            } else if (port == kLockdownPort) {
                writePacket(*peer, h.tag, result(kResultOk));
                // After a successful Connect the socket carries the lockdown exchange, so this
                // client's packet loop ends here.
                serveLockdown(*peer, udid);
                return;
            } else {
                std::shared_ptr<ServiceConnection> service;
                {
                    std::lock_guard lock(mutex_);
                    // take removes the pending service, so each port from StartService accepts one
                    // Connect; a second Connect is refused.
                    service = services_.take(port);
                }
                writePacket(*peer, h.tag, result(service ? kResultOk : kResultConnRefused));
                if (service) {
                    bridge(*peer, *service);
                    return;
                }
            }
        } else {
            writePacket(*peer, h.tag, result(kResultBadCommand));
        }
    }
    std::lock_guard lock(mutex_);
    std::erase(listeners_, peer);
}

void FakeUsbmuxd::serveLockdown(FakeServicePeer& peer, const QString& udid) {
    std::unique_ptr<DeviceConnection> connection;
    // A non-zero code from the backend ends the exchange without a reply, and the client only sees
    // the socket close.
    if (model_.connect(udid, connection) != 0)
        return;
    for (;;) {
        const CFType msg = peer.readMessage();
        // A non-dictionary message, including the empty one at end of stream, ends the session.
        if (!msg.isDictionary())
            return;
        const QString request = msg.value(QStringLiteral("Request")).toString();
        const QString domain = msg.value(QStringLiteral("Domain")).toString();
        const QString key = msg.value(QStringLiteral("Key")).toString();
        CFType reply = CFType::newDictionary();
        reply.set(QStringLiteral("Request"), CFType::fromString(request));
        int rc = 0;
        if (request == QLatin1String("QueryType")) {
            reply.set(QStringLiteral("Type"), CFType::fromString(QStringLiteral("com.apple.mobile.lockdown")));
        } else if (request == QLatin1String("GetValue")) {
            // A missing value is reported as MissingValue (-12).
            const CFType value = connection->copyValue(domain, key);
            if (value.isEmpty())
                rc = -12;
            else
                reply.set(QStringLiteral("Value"), value);
        } else if (request == QLatin1String("SetValue")) {
            rc = connection->setValue(domain, key, msg.value(QStringLiteral("Value")));
        } else if (request == QLatin1String("Pair")) {
            rc = connection->pair();
        } else if (request == QLatin1String("ValidatePair")) {
            rc = connection->validatePairing();
        } else if (request == QLatin1String("StartSession")) {
            rc = connection->startSession();
            // SSL is reported off, and this loop keeps reading plain frames after the session
            // starts.
            reply.set(QStringLiteral("SessionID"), CFType::fromString(QStringLiteral("FAKE-SESSION")))
                .set(QStringLiteral("EnableSessionSSL"), CFType::fromBool(false));
        } else if (request == QLatin1String("StopSession")) {
            connection->stopSession();
        } else if (request == QLatin1String("StartService")) {
            std::unique_ptr<ServiceConnection> service;
            const QString name = msg.value(QStringLiteral("Service")).toString();
            rc = connection->startService(name, service);
            if (rc == 0) {
                // Ports come from nextPort_, one per started service. The pending connection waits
                // in services_ until a Connect names that port.
                const bool tls = model_.script(udid).tlsServices.contains(name);
                std::lock_guard lock(mutex_);
                const quint16 port = nextPort_++;
                services_.insert(port, std::shared_ptr<ServiceConnection>(std::move(service)));
                reply.set(QStringLiteral("Port"), CFType::fromLongLong(port))
                    .set(QStringLiteral("EnableServiceSSL"), CFType::fromBool(tls))
                    .set(QStringLiteral("Service"), msg.value(QStringLiteral("Service")).deepCopy());
            }
        } else if (request != QLatin1String("Goodbye")) {
            rc = -256;
        }
        // On failure the reply is rebuilt with only Request and Error. For example, a failed
        // StartSession loses the SessionID set above.
        if (rc != 0) {
            reply = CFType::newDictionary();
            reply.set(QStringLiteral("Request"), CFType::fromString(request))
                .set(QStringLiteral("Error"), CFType::fromString(lockdownError(rc)));
        }
        // Goodbye gets its echo reply, and then the exchange ends.
        if (!peer.writeMessage(reply) || request == QLatin1String("Goodbye"))
            return;
    }
}

void FakeUsbmuxd::bridge(FakeServicePeer& peer, ServiceConnection& service) {
    // Only socket-backed services can be bridged. Any other kind is dropped right after the OK
    // result was sent.
    auto* socketService = dynamic_cast<SocketServiceConnection*>(&service);
    if (!socketService)
        return;
    pollfd fds[2] = {{peer.fd(), POLLIN, 0}, {socketService->socket(), POLLIN, 0}};
    char buf[65536];
    for (;;) {
        // poll waits without a timeout; a shutdown of the peer from the destructor wakes it with a
        // hang-up.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error count as readable, so recv reports the end with 0 or -1 and the
            // bridge returns.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            const int to = fds[1 - i].fd;
            // Each chunk is written in full before the next poll, so bytes keep their order in
            // each direction; a failed send ends the bridge.
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t w = ::send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w <= 0)
                    return;
                sent += w;
            }
        }
    }
}
