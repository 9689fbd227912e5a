#include "ErrorReport.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace {

std::optional<QString>& baseOverride() {
    static std::optional<QString> base;
    return base;
}

// One client for the process, owned by the application object so that it
// outlives every request and goes at exit.
QNetworkAccessManager* reportClient() {
    static QNetworkAccessManager* client = new QNetworkAccessManager(QCoreApplication::instance());
    return client;
}

// Line breaks as CR LF, and '<' and '>' as entities so that no markup
// reaches the server; a rich text's own "<br/>" tags count as line breaks.
QString cleanedMessage(const BoxText& message) {
    static const QRegularExpression lineBreak(QStringLiteral("< *br */?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QString text = message.text();
    text.replace(message.isRich() ? lineBreak : plainBreak, QStringLiteral("\r\n"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

}  // namespace

bool reportUrlAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Error texts name the user's files and devices: plain HTTP only to this machine.
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") && (host.isLoopback() || url.host() == QLatin1String("localhost"));
}

QString errorReportBase() {
    if (baseOverride())
        return *baseOverride();
    return QString::fromUtf8(buildconfig::webBase);
}

void setErrorReportBase(const QString& base) {
    baseOverride() = base;
}

QString encodeReportField(const QString& text) {
    QString b64 = QString::fromLatin1(text.toUtf8().toBase64());
    b64.replace(QLatin1Char('/'), QLatin1Char('!'));
    b64.replace(QLatin1Char('='), QLatin1Char('-'));
    return b64;
}

QByteArray errorReportBody(const BoxText& message) {
    const QString version = QStringLiteral("%1(%2)").arg(QString::fromUtf8(buildconfig::version)).arg(buildconfig::buildNumber);
    const QString form = QStringLiteral("prod=") + encodeReportField(QObject::tr(buildconfig::productName)) +
                         QStringLiteral("&ver=") + encodeReportField(version) + QStringLiteral("&err=") +
                         encodeReportField(cleanedMessage(message));
    return form.toUtf8();
}

void sendErrorReport(const BoxText& message) {
    QString base = errorReportBase();
    if (base.isEmpty())
        return;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/err_report.php"));
    if (!reportUrlAllowed(url))
        return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = reportClient()->post(request, errorReportBody(message));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
