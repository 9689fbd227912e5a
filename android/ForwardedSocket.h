#pragma once
// The socket of a service reached over USB: a connection to 127.0.0.1 through
// an adb port forward. Destroying it removes the forward, so a job leaves no
// port of the phone open behind it; a stalled adb is given 300 ms.
#include <QString>
#include <QTcpSocket>

class ForwardedSocket : public QTcpSocket {
    Q_OBJECT
public:
    ForwardedSocket(const QString& serial, int port, QObject* parent);
    ~ForwardedSocket() override;
    // Called once adb has made the forward; only then is there one to remove.
    void setForwarded() { forwarded_ = true; }

private:
    QString serial_;
    int port_;
    bool forwarded_ = false;
};

namespace forwardedsocket_testing {
// Sets how long a forward's removal may take (a loaded test machine may not
// even have started adb within 300 ms); a negative value restores 300 ms.
void setRemoveTimeoutMs(int ms);
}
