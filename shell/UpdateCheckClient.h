#pragma once
// The client of the daily update check. At most once a day (judged by the
// file "last-check-version-time" in the data root) it asks the maker's server
// whether a newer build exists. GUI thread only; the answer arrives as the
// signal answered().
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

class UpdateCheckClient : public QObject {
    Q_OBJECT
public:
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<qint64()>;

    explicit UpdateCheckClient(QObject* parent = nullptr);

    // Tests fix the time; the default is the system clock.
    void setClock(Clock clock);
    qint64 now() const;

    // False only when the file holds a time between 0 and 86400 seconds
    // before now; a missing or unreadable file, 0, no number or a future time
    // make a check due.
    bool checkDue() const;
    // Sends the request when a check is due and a server is configured.
    // Returns true when a request went out.
    bool startDailyCheck();
    // Rewrites the file with the current time (decimal seconds, nothing else).
    // Done for every answer of the server, whatever its status, before
    // answered() is emitted.
    void recordAnswerTime() const;

    static QString timeFilePath();
    // The daily request: <base>/sms_check_update.php?pid=<id>&ver=<build>&q=1.
    static QString requestAddress(const QString& base);
    // The download address an answer names, or empty: only a status 200 body
    // (up to its first NUL) that is an https address on the configured
    // server's host is accepted.
    static QString downloadAddress(int status, const QByteArray& body, const QString& base);

signals:
    // The server answered with an HTTP status (any status). Not emitted when
    // no answer came (no network, server down): the file then stays as it was.
    void answered(int status, const QByteArray& body);

private:
    QNetworkAccessManager network_;
    Clock clock_;
};
