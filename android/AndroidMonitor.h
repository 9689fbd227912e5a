#pragma once
// Watches adb's device list for Android phones. The watch loop runs on this
// thread, never on Qt's global pool, where the GUI thread waits for the pieces
// of a big area it paints: a loop that holds a thread there for good would
// freeze the window where the pool has one thread (one processor). It starts
// the adb server once, then every poll interval announces each new serial
// with deviceConnected and each vanished one with deviceDisconnected. Both
// signals are emitted on the watch thread; receivers on the GUI thread get
// them queued, so AdbDevice must be registered (AdbDevice::registerMetaType)
// and the connections made before startMonitor().
//
// Destruction stops the loop (within one slice of a poll's pause, or by
// killing a running adb call), waits for it and, when this monitor started
// the adb server, runs "kill-server", which also ends every port forward left
// behind. A server that was running already belongs to other programs too and
// is left running.
#include "android/AdbDevice.h"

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

    // Starts the thread, which runs the watch loop; call once.
    void startMonitor();
    // True while no phone is known (any thread).
    bool knownDevicesEmpty() const { return knownCount_.load() == 0; }

signals:
    void deviceConnected(AdbDevice dev);
    void deviceDisconnected(QString devid);

protected:
    void run() override;

private:
    // The watch loop; returns when the stop flag is set.
    void monitorLoop();
    void startServer();
    void poll();

    std::atomic<bool> stop_{false};
    QSet<QString> known_;  // touched only by the loop
    std::atomic<int> knownCount_{0};
    std::atomic<bool> startedServer_{false};
    int pollIntervalMs_;
};
