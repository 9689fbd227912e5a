#include "UpdateCheckClient.h"

#include "BuildConfig.h"
#include "core/FileUtils.h"
#include "shell/WebLinks.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtNumeric>

namespace {

constexpr qint64 kOneDay = 86400;

QByteArray upToNul(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

}  // namespace

UpdateCheckClient::UpdateCheckClient(QObject* parent) : QObject(parent) {
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void UpdateCheckClient::setClock(Clock clock) { clock_ = std::move(clock); }

qint64 UpdateCheckClient::now() const {
    return clock_ ? clock_() : QDateTime::currentSecsSinceEpoch();
}

QString UpdateCheckClient::timeFilePath() {
    return appDataDir().filePath(QStringLiteral("last-check-version-time"));
}

QString UpdateCheckClient::requestAddress(const QString& base) {
    return QStringLiteral("%1/sms_check_update.php?pid=%2&ver=%3&q=1")
        .arg(base, QString::fromLatin1(buildconfig::productId))
        .arg(buildconfig::buildNumber);
}

bool UpdateCheckClient::checkDue() const {
    QFile f(timeFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const qint64 stored = QString::fromLatin1(upToNul(f.readAll())).toLongLong(&ok);
    if (!ok || stored == 0)
        return true;
    // A stamp so far back that its age overflows is as wrong as one ahead.
    qint64 age = 0;
    return qSubOverflow(now(), stored, &age) || age < 0 || age > kOneDay;
}

bool UpdateCheckClient::startDailyCheck() {
    const QString base = webBase();
    if (base.isEmpty() || !checkDue())
        return false;
    QNetworkReply* reply = network_.get(QNetworkRequest(QUrl(requestAddress(base))));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;  // no answer at all: the next start checks again
        // Any answer, an error status too, counts: a day passes before the next check.
        recordAnswerTime();
        emit answered(status.toInt(), reply->readAll());
    });
    return true;
}

void UpdateCheckClient::recordAnswerTime() const {
    QFile f(timeFilePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray::number(now()));
}

QString UpdateCheckClient::downloadAddress(int status, const QByteArray& body, const QString& base) {
    if (status != 200)
        return {};
    QString text = QString::fromUtf8(upToNul(body));
    // A trailing line end is the server's formatting, not part of the address.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (!text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString host = QUrl(base).host();
    if (!url.isValid() || host.isEmpty() || url.host().compare(host, Qt::CaseInsensitive) != 0)
        return {};
    return text;
}
