#pragma once
// Stands in for the main window in the notification tests: records what
// reaches its slots and whether it arrived off the GUI thread.
#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>

class DeviceEventReceiver : public QObject {
    Q_OBJECT
public:
    QStringList events;
    bool offGuiThread = false;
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
