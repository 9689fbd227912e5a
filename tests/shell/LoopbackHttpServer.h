/*
 * Listens on a system-chosen loopback port. For each connection it reads until the blank line that
 * ends the headers, records the request line, and answers with the current status and body. It
 * then closes the connection and emits served().
 */
#pragma once
// A one-answer-per-request HTTP server on 127.0.0.1 for the update check.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer() {
        // Port 0 lets the system pick a free port, which base() reports.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    buffer_ += s->readAll();
                    // A request split over several reads collects in buffer_ until the header
                    // block is complete.
                    const qsizetype end = buffer_.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer_.left(end);
                    buffer_.clear();
                    requests.append(head.left(head.indexOf("\r\n")));
                    // Content-Length and Connection: close tell the client where the body ends.
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    s->write(reply);
                    s->disconnectFromHost();
                    emit served();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    // Read when each reply is built, so a test may change status or body between requests.
    int status = 200;
    QByteArray body;
    // Request lines ("GET /path HTTP/1.1") in arrival order.
    QList<QByteArray> requests;

signals:
    void served();

private:
    QTcpServer server_;
    QByteArray buffer_;
};
