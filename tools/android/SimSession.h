#pragma once
// One service connection of the simulated companion app, seen from the app's
// side: blocking line and block I/O over a POSIX socket, written apart from
// the system's own protocol code so that the two check each other. Every line
// it reads is recorded in the app. Failures (peer gone, time-out, a line the
// service did not expect) throw SimError, which ends the service.
#include <QByteArray>
#include <QDir>
#include <QString>

#include <stdexcept>

class QIODevice;

class SimCompanionApp;

class SimError : public std::runtime_error {
public:
    explicit SimError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class SimSession {
public:
    SimSession(SimCompanionApp& app, int fd, QString scheme, QString service);

    QString scheme() const { return scheme_; }    // "backup" or "restore"
    QString service() const { return service_; }  // such as "device-info"
    QDir fixtureDir() const;
    SimCompanionApp& app() { return app_; }

    // A line without "\n" (a "\r" before it is kept: the app reads strictly).
    QByteArray readLine();
    // readLine that answers "$error:" and throws unless the line begins with prefix.
    QByteArray expect(const QByteArray& prefix);
    // readLine that answers "$error:" and throws unless the line is exactly
    // `line` (the system's acknowledgements "." and "$file:" carry nothing).
    QByteArray expectExactly(const QByteArray& line);
    QByteArray readExact(qint64 n);
    void sendRaw(const QByteArray& bytes);
    void sendLine(const QByteArray& line);
    void sendCommand(const QByteArray& command, const QByteArray& payload = {});
    void sendError(const QString& message);
    // One file as the system expects it: "$block:n" + bytes, each answered
    // with exactly "."; then "." answered with exactly "$file:".
    void sendFile(const QByteArray& data, qint64 blockSize);
    // The same, read from source as it goes (large files).
    void sendFile(QIODevice& source, qint64 blockSize);
    // The reverse: blocks until the sender's "."; answers "." and "$file:".
    QByteArray receiveFile();
    // The same, written to sink as it comes; returns the byte count.
    qint64 receiveFile(QIODevice& sink);

    static QByteArray field(const QString& text) { return text.toUtf8().toBase64(); }
    static QString unfield(const QByteArray& b64) { return QString::fromUtf8(QByteArray::fromBase64(b64)); }

private:
    void waitReadable();
    bool fill();

    SimCompanionApp& app_;
    int fd_;
    QString scheme_;
    QString service_;
    QByteArray pending_;
};
