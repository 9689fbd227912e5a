#pragma once
// A simulated companion app "Quillobarte Data Sync" for tests and for trying
// the system without a phone. It speaks the app's side of the line protocol
// over loopback exactly as a phone would:
//  - a control port (48889 on a phone; any port here) takes one line, a
//    service address such as "backup://127.0.0.1:23456/device-info", opens a
//    listener on that address's port and answers "1", or "0" + Base64(reason)
//    when it refuses; the fake adb relays a USB broadcast to the same port;
//  - the listener takes one connection, sends "$ready:" and runs the service.
// Services are looked up by name; "device-info", the backup services "calls",
// "bookmarks", "calendars", "contacts" and "playlists" (SimBackupDump), the
// same restore services (SimRestoreSink, named "restore/<service>"), "mms2"
// both ways (SimMessages, reached through messages()) and the file and media
// services (SimFileServices) are built in; tests add others with setService.
// A "restore://" address finds "restore/<service>" first, then "<service>".
// Every line received (control lines included) is recorded.
// Its threads are its own: a test may block on the system's side meanwhile.
#include <QDir>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class SimMessages;
class SimSession;
struct SimPhoneIds;

class SimCompanionApp {
public:
    using Service = std::function<void(SimSession&)>;
    struct Received {
        QString service;  // "" for control lines
        QByteArray line;
    };

    // fixtureDir holds the data the services serve ("device-info.txt" gives
    // the device description).
    explicit SimCompanionApp(const QString& fixtureDir = {});
    ~SimCompanionApp();
    SimCompanionApp(const SimCompanionApp&) = delete;
    SimCompanionApp& operator=(const SimCompanionApp&) = delete;

    // Listens for control lines on bindAddress:port (0: any free port).
    // Returns the port, or 0 when it could not listen (errno says why).
    quint16 start(quint16 port = 0, const QString& bindAddress = QStringLiteral("127.0.0.1"));
    void stop();
    quint16 controlPort() const { return controlPort_; }
    QDir fixtureDir() const { return fixtureDir_; }

    void setService(const QString& name, Service service);
    QString deviceInfo() const;
    void setDeviceInfo(const QString& description);
    // A non-empty reason refuses every service start with it.
    void setRefusal(const QString& reason);
    // Holds "$ready:" back this long after the connection (a stalled app).
    void setReadyDelayMs(int ms);
    // Item lines per batch of the built-in backup services (default 100).
    void setBatchSize(int lines) { batchSize_ = lines; }
    int batchSize() const { return batchSize_.load(); }
    // The phone's own folder for what the computer uploads (empty: uploads fail).
    void setUploadDir(const QString& path);
    QString uploadDir() const;
    // Appends every received line to this file as well ("service: line").
    void setRecordFile(const QString& path);

    // The "mms2" service: what it serves and what it received.
    SimMessages& messages() { return *messages_; }

    std::vector<Received> received() const;
    QStringList receivedLines(const QString& service) const;
    bool stopping() const { return stopping_.load(); }
    // True while a service session runs or waits for its connection: once
    // false, every line the computer sent has been recorded.
    bool busy() const { return sessions_.load() > 0; }
    const std::atomic<bool>* stopFlag() const { return &stopping_; }
    // Called by sessions.
    void record(const QString& service, const QByteArray& line);

private:
    void acceptLoop();
    void handleControl(int fd);
    void serve(int listenFd, QString scheme, QString service, QString key);

    QDir fixtureDir_;
    int listenFd_ = -1;
    quint16 controlPort_ = 0;
    QString bindAddress_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> readyDelayMs_{0};
    std::atomic<int> batchSize_{100};
    std::atomic<int> sessions_{0};
    std::thread acceptThread_;

    mutable QMutex mutex_;
    std::vector<std::thread> serviceThreads_;
    std::map<QString, Service> services_;  // restore services as "restore/<name>"
    std::shared_ptr<SimMessages> messages_;
    std::shared_ptr<SimPhoneIds> phoneIds_;
    QString deviceInfo_;
    QString refusal_;
    QString recordFile_;
    QString uploadDir_;
    std::vector<Received> received_;
};
