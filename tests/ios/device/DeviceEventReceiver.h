#pragma once
// Stands in for the main window in the notification tests: records what
// reaches its slots and whether it arrived off the GUI thread.
#include "mobiledevice.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>

class DeviceEventReceiver : public QObject {
    Q_OBJECT
public:
    QStringList events;
    bool offGuiThread = false;

    // Subscribes this receiver to arrivals and departures.
    void subscribe() {
        mobiledevice_subscribe(
            this, [this](const QString& udid) { iosDeviceConnected(udid); },
            [this](const QString& udid) { iosDeviceDisconnected(udid); });
    }
signals:
    void got();
public slots:
    void iosDeviceConnected(const QString& udid) { note(QStringLiteral("+") + udid); }
    void iosDeviceDisconnected(const QString& udid) { note(QStringLiteral("-") + udid); }

private:
    void note(const QString& e) {
        offGuiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        events << e;
        emit got();
    }
};
