#pragma once
// Watches adb's device list for Android phones. The watch loop runs as a task
// on Qt's global thread pool (the QThread base is never started): it starts
// the adb server once, then every poll interval announces each new serial
// with deviceConnected and each vanished one with deviceDisconnected. Both
// signals are emitted on the pool thread; receivers on the GUI thread get
// them queued, so AdbDevice must be registered (AdbDevice::registerMetaType)
// and the connections made before startMonitor().
//
// Destruction stops the loop (within one slice of a poll's pause, or by
// killing a running adb call), waits for it and, when this monitor started
// the adb server, runs "kill-server", which also ends every port forward left
// behind. A server that was running already belongs to other programs too and
// is left running.
#include "android/AdbDevice.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>

class AndroidMonitor : public QThread {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;

    explicit AndroidMonitor(QObject* parent, int pollIntervalMs = kPollIntervalMs);
    ~AndroidMonitor() override;

    // Runs monitorLoop on the global thread pool; call once.
    void startMonitor();
    // The loop itself; returns when the stop flag is set.
    void monitorLoop();
    // True while no phone is known (any thread).
    bool knownDevicesEmpty() const { return knownCount_.load() == 0; }

signals:
    void deviceConnected(AdbDevice dev);
    void deviceDisconnected(QString devid);

private:
    void startServer();
    void poll();

    std::atomic<bool> stop_{false};
    QSet<QString> known_;  // touched only by the loop
    QFuture<void> future_;
    std::atomic<int> knownCount_{0};
    std::atomic<bool> startedServer_{false};
    int pollIntervalMs_;
};
