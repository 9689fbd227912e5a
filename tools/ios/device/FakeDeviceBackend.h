#pragma once
// A simulated usbmuxd with devices, for tests: devices by UDID with their
// lockdown domains, arrivals and departures fired from the backend's own
// thread, scripted results of the session steps, and services served over
// socketpairs by FakeService classes registered by name (EchoPlistService
// and, later, simulated AFC, house_arrest, mobilesync, file relay,
// installation_proxy and mobilebackup2).
//
// Every lockdown step is recorded per device ("connect", "isPaired", "pair",
// "validatePairing", "startSession", "copyValue <domain>|<key>",
// "setValue <domain>|<key>", "startService <name>", "stopSession",
// "disconnect") so tests can check the order of steps.
//
// Thread-safe. Its lockdown connections must not outlive it. Destroying it
// shuts down every service connection and joins every thread it started.
#include "DeviceBackend.h"
#include "FakeService.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FakeServicePeer;

struct FakeDeviceScript {
    bool paired = true;
    int connectResult = 0;
    int pairResult = 0;  // 0 pairs the device
    int validateResult = 0;
    int startSessionResult = 0;
    int setValueResult = 0;
    QHash<QString, int> serviceResults;  // a non-zero code refuses that service
    // Services the device asks to run over TLS (FakeUsbmuxd only). The
    // simulated device speaks no TLS and its pair record holds no
    // certificates, so the host's handshake fails.
    QStringList tlsServices;
    // Runs before each lockdown step is answered, with the step as calls()
    // records it, on the thread that asks (the caller's; the simulated
    // usbmuxd's for FakeUsbmuxd): a test holds a step back with it, as a slow
    // device or one that stops answering does.
    std::function<void(const QString& step)> beforeStep;
};

class FakeDeviceBackend final : public DeviceBackend {
public:
    // Makes a service for one start; udid names the device it runs on.
    using ServiceFactory = std::function<std::unique_ptr<FakeService>(const QString& udid)>;

    // Codes the fake answers with (those of libimobiledevice).
    static constexpr int kNoDevice = -3;
    static constexpr int kNoRunningSession = -9;
    static constexpr int kInvalidService = -27;

    FakeDeviceBackend();
    ~FakeDeviceBackend() override;

    // Adds or replaces a device (not yet attached). defaultDomain: the values
    // of the default lockdown domain, a dictionary; other domains by setDomain.
    void addDevice(const QString& udid, const CFType& defaultDomain);
    void setDomain(const QString& udid, const QString& domain, const CFType& dictionary);
    // A copy of a domain as it stands ("" the default domain).
    CFType domain(const QString& udid, const QString& domain) const;
    void setScript(const QString& udid, const FakeDeviceScript& script);
    FakeDeviceScript script(const QString& udid) const;
    bool isPaired(const QString& udid) const;
    QStringList attachedDevices() const;

    void addService(const QString& name, ServiceFactory factory);
    template <class S>
    void addService(const QString& name) {
        addService(name, [](const QString&) { return std::make_unique<S>(); });
    }

    // Plugs a device in or out; the event is delivered from the event thread.
    void attach(const QString& udid);
    void detach(const QString& udid);
    // Waits until every queued event has been handed to the handler; only a
    // stuck event thread makes it wait the whole limit.
    bool waitForEvents(int timeoutMs = 60000);

    QStringList calls(const QString& udid) const;
    void clearCalls();
    // Lockdown connections made and not yet dropped.
    int openConnections() const;

    // What probe() answers.
    void setServiceAnswers(bool answers);

    bool probe(QString& reason) override;
    bool subscribe(EventHandler handler, QString& reason) override;
    void unsubscribe() override;
    int connect(const QString& udid, std::unique_ptr<DeviceConnection>& out) override;

private:
    class Connection;
    friend class Connection;

    struct Device {
        QMap<QString, CFType> domains;
        FakeDeviceScript script;
        bool attached = false;
        QStringList calls;
    };

    void record(const QString& udid, const QString& call);
    void enqueue(DeviceEvent event, const QString& udid);
    void eventLoop();
    int startService(const QString& udid, const QString& name, std::unique_ptr<ServiceConnection>& out);

    mutable std::mutex mutex_;  // guards everything below but the handler
    std::condition_variable cv_;
    QHash<QString, Device> devices_;
    QHash<QString, ServiceFactory> factories_;
    std::deque<std::pair<DeviceEvent, QString>> events_;
    bool delivering_ = false;
    bool stopping_ = false;
    bool answers_ = true;
    int openConnections_ = 0;
    std::vector<std::thread> serviceThreads_;
    std::vector<std::shared_ptr<FakeServicePeer>> peers_;

    std::mutex handlerMutex_;  // held while the handler runs
    EventHandler handler_;

    std::thread eventThread_;
};
