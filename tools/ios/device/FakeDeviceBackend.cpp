/*
 * Simulates usbmuxd. Per-UDID state lives in devices_ under one mutex. Lockdown calls come through
 * Connection objects, which record each step and answer from the device's script. attach, detach
 * and subscribe queue events, and eventThread_ hands them to the subscribed handler one at a time.
 * Starting a service builds it from its registered factory, links it to the caller through a
 * socketpair and runs serve on its own thread, which the destructor joins.
 */
#include "FakeDeviceBackend.h"

#include "FakeServicePeer.h"
#include "SocketServiceConnection.h"

#include <sys/socket.h>

// One lockdown connection to one device. session_ belongs to this connection alone and gates
// startService; everything else is read from or written to the backend's entry for the UDID.
class FakeDeviceBackend::Connection final : public DeviceConnection {
public:
    Connection(FakeDeviceBackend& backend, const QString& udid) : backend_(backend), udid_(udid) {}
    // record is called before taking mutex_ because record locks it itself and std::mutex is not
    // recursive; the counter raised in connect is lowered here.
    ~Connection() override {
        backend_.record(udid_, QStringLiteral("disconnect"));
        std::lock_guard lock(backend_.mutex_);
        --backend_.openConnections_;
    }

    bool isPaired() override {
        backend_.record(udid_, QStringLiteral("isPaired"));
        return backend_.isPaired(udid_);
    }

    // Pairing succeeds only when pairResult is 0, which also sets the script's paired flag so
    // later isPaired calls answer true; any other code is returned unchanged and leaves paired as
    // it was.
    int pair() override {
        backend_.record(udid_, QStringLiteral("pair"));
        std::lock_guard lock(backend_.mutex_);
        Device& d = backend_.devices_[udid_];
        if (d.script.pairResult == 0)
            d.script.paired = true;
        return d.script.pairResult;
    }

    int validatePairing() override {
        backend_.record(udid_, QStringLiteral("validatePairing"));
        return backend_.script(udid_).validateResult;
    }

    // A session is open only after a 0 result; a failed start also closes an earlier session, so
    // startService then answers kNoRunningSession.
    int startSession() override {
        backend_.record(udid_, QStringLiteral("startSession"));
        const int rc = backend_.script(udid_).startSessionResult;
        session_ = rc == 0;
        return rc;
    }

    void stopSession() override {
        backend_.record(udid_, QStringLiteral("stopSession"));
        session_ = false;
    }

    CFType copyValue(const QString& domain, const QString& key) override {
        backend_.record(udid_, QStringLiteral("copyValue %1|%2").arg(domain, key));
        std::lock_guard lock(backend_.mutex_);
        const Device& d = backend_.devices_[udid_];
        // A detached device answers an empty value rather than an error code.
        if (!d.attached)
            return {};
        const CFType values = d.domains.value(domain);
        // An empty key returns the whole domain; either way the caller gets a deepCopy, not the
        // stored value.
        return key.isEmpty() ? values.deepCopy() : values.value(key).deepCopy();
    }

    int setValue(const QString& domain, const QString& key, const CFType& value) override {
        backend_.record(udid_, QStringLiteral("setValue %1|%2").arg(domain, key));
        std::lock_guard lock(backend_.mutex_);
        Device& d = backend_.devices_[udid_];
        if (!d.attached)
            return kNoDevice;
        if (d.script.setValueResult != 0)
            return d.script.setValueResult;
        // A domain that is missing or holds a non-dictionary is replaced by an empty dictionary
        // first, so setting a key on a new domain creates it.
        if (!d.domains.value(domain).isDictionary())
            d.domains.insert(domain, CFType::newDictionary());
        d.domains[domain].set(key, value.deepCopy());
        return 0;
    }

    int startService(const QString& name, std::unique_ptr<ServiceConnection>& out) override {
        backend_.record(udid_, QStringLiteral("startService %1").arg(name));
        // Checked before the device is looked at, so without a started session even a detached
        // device answers kNoRunningSession.
        if (!session_)
            return kNoRunningSession;
        return backend_.startService(udid_, name, out);
    }

private:
    FakeDeviceBackend& backend_;
    QString udid_;
    bool session_ = false;
};

// eventThread_ is declared last, so every member eventLoop touches is constructed before the
// thread starts.
FakeDeviceBackend::FakeDeviceBackend() : eventThread_([this] { eventLoop(); }) {}

// The event thread is stopped first, so no handler runs while services are torn down; queued
// events that were not yet delivered are dropped. Peers are then shut down so that serve loops
// end, and the threads are moved out and joined with mutex_ released.
FakeDeviceBackend::~FakeDeviceBackend() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    eventThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (const auto& peer : peers_)
            peer->shutdown();
        threads.swap(serviceThreads_);
    }
    for (std::thread& t : threads)
        t.join();
}

void FakeDeviceBackend::addDevice(const QString& udid, const CFType& defaultDomain) {
    std::lock_guard lock(mutex_);
    Device& d = devices_[udid];
    // Only the default domain (key "") is written; an existing entry keeps its script, attached
    // flag, calls and other domains.
    d.domains.insert(QString(), defaultDomain.deepCopy());
}

void FakeDeviceBackend::setDomain(const QString& udid, const QString& domain, const CFType& dictionary) {
    std::lock_guard lock(mutex_);
    devices_[udid].domains.insert(domain, dictionary.deepCopy());
}

CFType FakeDeviceBackend::domain(const QString& udid, const QString& domain) const {
    std::lock_guard lock(mutex_);
    // value() on an unknown UDID or domain yields default values without inserting an entry.
    return devices_.value(udid).domains.value(domain).deepCopy();
}

void FakeDeviceBackend::setScript(const QString& udid, const FakeDeviceScript& script) {
    std::lock_guard lock(mutex_);
    devices_[udid].script = script;
}

FakeDeviceScript FakeDeviceBackend::script(const QString& udid) const {
    std::lock_guard lock(mutex_);
    return devices_.value(udid).script;
}

bool FakeDeviceBackend::isPaired(const QString& udid) const { return script(udid).paired; }

QStringList FakeDeviceBackend::attachedDevices() const {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (auto it = devices_.cbegin(); it != devices_.cend(); ++it)
        if (it->attached)
            out << it.key();
    return out;
}

void FakeDeviceBackend::addService(const QString& name, ServiceFactory factory) {
    std::lock_guard lock(mutex_);
    factories_.insert(name, std::move(factory));
}

void FakeDeviceBackend::attach(const QString& udid) {
    {
        std::lock_guard lock(mutex_);
        devices_[udid].attached = true;
    }
    enqueue(DeviceEvent::Arrived, udid);
}

void FakeDeviceBackend::detach(const QString& udid) {
    {
        std::lock_guard lock(mutex_);
        devices_[udid].attached = false;
    }
    enqueue(DeviceEvent::Left, udid);
}

// True once the queue is empty and no handler call is running, false on timeout; delivering_
// covers the time between popping an event and its handler returning.
bool FakeDeviceBackend::waitForEvents(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return events_.empty() && !delivering_; });
}

QStringList FakeDeviceBackend::calls(const QString& udid) const {
    std::lock_guard lock(mutex_);
    return devices_.value(udid).calls;
}

void FakeDeviceBackend::clearCalls() {
    std::lock_guard lock(mutex_);
    for (Device& d : devices_)
        d.calls.clear();
}

int FakeDeviceBackend::openConnections() const {
    std::lock_guard lock(mutex_);
    return openConnections_;
}

void FakeDeviceBackend::setServiceAnswers(bool answers) {
    std::lock_guard lock(mutex_);
    answers_ = answers;
}

bool FakeDeviceBackend::probe(QString& reason) {
    std::lock_guard lock(mutex_);
    if (!answers_)
        reason = QStringLiteral("the fake usbmuxd does not answer");
    return answers_;
}

// The handler is stored before the arrivals are queued, so the event thread has it when they come
// up.
bool FakeDeviceBackend::subscribe(EventHandler handler, QString& reason) {
    if (!probe(reason))
        return false;
    {
        std::lock_guard lock(handlerMutex_);
        handler_ = std::move(handler);
    }
    // Like usbmuxd: devices already present arrive at once.
    QStringList present;
    {
        std::lock_guard lock(mutex_);
        for (auto it = devices_.cbegin(); it != devices_.cend(); ++it)
            if (it->attached)
                present << it.key();
    }
    for (const QString& udid : std::as_const(present))
        enqueue(DeviceEvent::Arrived, udid);
    return true;
}

void FakeDeviceBackend::unsubscribe() {
    std::lock_guard lock(handlerMutex_);
    handler_ = nullptr;
}

// The step is recorded first, so even a refused connect appears in calls() and beforeStep can hold
// it back; the count rises only on success.
int FakeDeviceBackend::connect(const QString& udid, std::unique_ptr<DeviceConnection>& out) {
    record(udid, QStringLiteral("connect"));
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.constFind(udid);
        if (it == devices_.cend() || !it->attached)
            return kNoDevice;
        if (it->script.connectResult != 0)
            return it->script.connectResult;
        ++openConnections_;
    }
    out = std::make_unique<Connection>(*this, udid);
    return 0;
}

// beforeStep is copied under the lock and run after releasing it, so a test's hook may block or
// call back into the backend, for example detach, without deadlocking.
void FakeDeviceBackend::record(const QString& udid, const QString& call) {
    std::function<void(const QString&)> hold;
    {
        std::lock_guard lock(mutex_);
        Device& d = devices_[udid];
        d.calls << call;
        hold = d.script.beforeStep;
    }
    if (hold)
        hold(call);
}

void FakeDeviceBackend::enqueue(DeviceEvent event, const QString& udid) {
    {
        std::lock_guard lock(mutex_);
        events_.emplace_back(event, udid);
    }
    cv_.notify_all();
}

// The handler runs with mutex_ released but handlerMutex_ held, so a handler may call into the
// backend, and unsubscribe waits for a delivery in progress to end.
void FakeDeviceBackend::eventLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stopping_ || !events_.empty(); });
        if (stopping_)
            return;
        const auto [event, udid] = events_.front();
        events_.pop_front();
        delivering_ = true;
        lock.unlock();
        {
            std::lock_guard handlerLock(handlerMutex_);
            if (handler_)
                handler_(event, udid);
        }
        lock.lock();
        delivering_ = false;
        // Wakes waitForEvents, whose condition depends on delivering_ as well as the queue.
        cv_.notify_all();
    }
}

int FakeDeviceBackend::startService(const QString& udid, const QString& name,
                                    std::unique_ptr<ServiceConnection>& out) {
    ServiceFactory factory;
    {
        std::lock_guard lock(mutex_);
        const Device& d = devices_[udid];
        if (!d.attached)
            return kNoDevice;
        // A non-zero scripted result for this name refuses it before the factory is consulted;
        // names absent from serviceResults read 0.
        if (const int rc = d.script.serviceResults.value(name); rc != 0)
            return rc;
        factory = factories_.value(name);
    }
    if (!factory)
        return kInvalidService;
    // Made outside the lock: a factory may ask the backend for device data.
    std::shared_ptr<FakeService> service(factory(udid));
    // fds[0] becomes the caller's service connection and fds[1] the simulated device's side.
    int fds[2];
    if (!service || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return kInvalidService;
    auto peer = std::make_shared<FakeServicePeer>(fds[1]);
    {
        std::lock_guard lock(mutex_);
        peers_.push_back(peer);
        // The thread holds service and peer by shared_ptr, so both outlive the caller's handle;
        // peers_ keeps the peer reachable for the destructor's shutdown, and the peer is closed
        // once serve returns.
        serviceThreads_.emplace_back([service, peer] {
            service->serve(*peer);
            peer->close();
        });
    }
    out = std::make_unique<SocketServiceConnection>(fds[0]);
    return 0;
}
