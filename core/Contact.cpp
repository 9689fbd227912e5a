#include "Contact.h"

#include <QCryptographicHash>

namespace pim {

namespace {

const QString kData2 = QStringLiteral("data2");

}  // namespace

int typeCode(const QVariant& value) {
    bool ok = false;
    const int code = value.toInt(&ok);
    return ok ? code : 0;
}

QString fullName(const _Entity& name) {
    QString result = name.text(QStringLiteral("data5"));
    for (const char* key : {"data2", "data4", "data3", "data6"}) {
        const QString part = name.text(QLatin1String(key));
        if (!part.isEmpty())
            result += QLatin1Char(' ') + part;
    }
    return result.trimmed();
}

QString formatAddress(const _Entity& address) {
    const QString city = address.text(QStringLiteral("data7"));
    const QString region = address.text(QStringLiteral("data8"));
    const QString postalCode = address.text(QStringLiteral("data9"));
    const QString country = address.text(QStringLiteral("data10"));

    QString result = address.text(QStringLiteral("data4"));
    if (!city.isEmpty() || !region.isEmpty()) {
        result += QLatin1Char('\n');
        if (!city.isEmpty()) {
            result += city;
            if (!region.isEmpty() || !postalCode.isEmpty())
                result += QLatin1Char(',');
        }
        if (!region.isEmpty())
            result += QLatin1Char(' ') + region;
        if (!postalCode.isEmpty())
            result += QLatin1Char(' ') + postalCode;
    }
    if (!country.isEmpty())
        result += QLatin1Char('\n') + country;
    return result.trimmed();
}

QString bytesHash(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64());
}

QString photoHash(const _Entity& photo) {
    return bytesHash(photo.data.value(QStringLiteral("data15")).toByteArray());
}

int phoneTypeRank(const _Entity& phone) {
    switch (typeCode(phone.data.value(kData2))) {
    case 2: return 10;   // mobile
    case 12: return 20;  // main
    case 1: return 30;   // home
    case 3: return 40;   // work
    default: return 100;
    }
}

bool phoneEntityLessThan(const _Entity& a, const _Entity& b) {
    return phoneTypeRank(a) < phoneTypeRank(b);
}

}  // namespace pim
