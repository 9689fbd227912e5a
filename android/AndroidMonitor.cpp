#include "AndroidMonitor.h"

#include "Adb.h"
#include "CancelScope.h"

#include <QDebug>

#include <algorithm>

namespace {
constexpr int kKillServerTimeoutMs = 10000;
}

AndroidMonitor::AndroidMonitor(QObject* parent, int pollIntervalMs)
    : QThread(parent), pollIntervalMs_(pollIntervalMs) {}

AndroidMonitor::~AndroidMonitor() {
    qDebug("%s", "~AndroidMonitor begin");
    stop_ = true;
    wait();
    // A server that other programs started serves their sessions too.
    if (startedServer_) {
        try {
            Adb().exec({QStringLiteral("kill-server")}, false, kKillServerTimeoutMs);
        } catch (const std::exception&) {
        }
    }
    qDebug("%s", "~AndroidMonitor end");
}

void AndroidMonitor::startMonitor() { start(); }

void AndroidMonitor::run() { monitorLoop(); }

void AndroidMonitor::monitorLoop() {
    // The stop flag doubles as the cancel flag of every adb run of the loop,
    // so shutting down never waits for a stalled adb.
    CancelScope scope(&stop_);
    try {
        startServer();
        while (!stop_) {
            try {
                poll();
            } catch (const std::exception& e) {
                qDebug("adb devices: %s", e.what());
            }
            CancelScope::sleep(pollIntervalMs_);
        }
    } catch (int) {
        // stopped
    }
}

void AndroidMonitor::startServer() {
    QString output;
    try {
        output = Adb().exec({QStringLiteral("start-server")}, false);
    } catch (const std::exception& e) {
        output = QString::fromUtf8(e.what());
    }
    const auto started = [](const QString& text) {
        return text.contains(QLatin1String("daemon started successfully"), Qt::CaseInsensitive);
    };
    if (started(output)) {
        startedServer_ = true;
        return;
    }
    // The maker's device-manager tool is not part of this build: say so, then
    // try the server once more as the tool's caller would.
    qWarning("adb start-server did not report success (%s); no device manager tool to run, starting it again",
             qUtf8Printable(output.trimmed()));
    try {
        startedServer_ = started(Adb().exec({QStringLiteral("start-server")}, false));
    } catch (const std::exception&) {
    }
}

void AndroidMonitor::poll() {
    const QList<AdbDevice> listed = Adb().devices();
    QSet<QString> serials;
    // Each phone is counted before it is announced, so that a receiver of
    // either signal already sees the count that includes the change.
    for (const AdbDevice& dev : listed) {
        serials.insert(dev.serial);
        if (known_.contains(dev.serial))
            continue;
        known_.insert(dev.serial);
        knownCount_ = int(known_.size());
        emit deviceConnected(dev);
    }
    const QSet<QString> gone = known_ - serials;
    for (const QString& serial : gone) {
        known_.remove(serial);
        knownCount_ = int(known_.size());
        emit deviceDisconnected(serial);
    }
}
