#include "ContactLines.h"

#include "ContactLabels.h"

#include <QDateTime>
#include <QLocale>

namespace pim {

namespace {

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Escaped, with each line break (CR LF, CR or LF) as "<br/>".
QString escapedLines(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return escaped(text).replace(QLatin1Char('\n'), QLatin1String("<br/>"));
}

QString label(const _Entity& e, const QMap<int, QString>& table, const char* codeKey = "data2") {
    const QString custom = e.text(QStringLiteral("data3"));
    return escaped(custom.isEmpty() ? table.value(typeCode(e.data.value(QLatin1String(codeKey)))) : custom);
}

QString line(const _Entity& e, const QMap<int, QString>& table, const QString& value) {
    return label(e, table) + QLatin1Char(':') + escaped(value);
}

}  // namespace

QString formatPhoneLine(const _Entity& phone) {
    return line(phone, phoneTypeLabels(), phone.text(QStringLiteral("data1")));
}

QString formatEmailLine(const _Entity& email) {
    return line(email, emailTypeLabels(), email.text(QStringLiteral("data1")));
}

QString formatEventLine(const _Entity& event) {
    const QVariant value = event.data.value(QStringLiteral("data1"));
    QDate date;
    if (value.typeId() == QMetaType::QDateTime) {
        date = value.toDateTime().date();
    } else {
        const QString text = value.toString().trimmed();
        date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QDateTime::fromString(text, Qt::ISODate).date();
    }
    return line(event, eventTypeLabels(), date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString());
}

QString formatImLine(const _Entity& im) {
    QString protocol = im.text(QStringLiteral("data6"));
    if (protocol.isEmpty())
        protocol = imProtocolLabels().value(typeCode(im.data.value(QStringLiteral("data5"))));
    return line(im, imTypeLabels(), im.text(QStringLiteral("data1"))) + QLatin1Char('(') + escaped(protocol) +
           QLatin1Char(')');
}

QString formatOrganizationLine(const _Entity& organization) {
    QString text = organization.text(QStringLiteral("data4"));
    for (const char* key : {"data5", "data1"}) {
        const QString part = organization.text(QLatin1String(key));
        if (!part.isEmpty())
            text += QLatin1Char(' ') + part;
    }
    return line(organization, organizationTypeLabels(), text.trimmed());
}

QString formatRelationLine(const _Entity& relation) {
    return line(relation, relationTypeLabels(), relation.text(QStringLiteral("data1")));
}

QString formatAddressLine(const _Entity& address) {
    return QStringLiteral("<b>%1</b><br/>%2").arg(label(address, addressTypeLabels()), escapedLines(formatAddress(address)));
}

QString formatWebsiteLine(const _Entity& website) {
    return line(website, websiteTypeLabels(), website.text(QStringLiteral("data1")));
}

QString formatNoteLine(const _Entity& note) { return escapedLines(note.text(QStringLiteral("data1"))); }

}  // namespace pim
