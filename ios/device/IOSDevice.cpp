#include "IOSDevice.h"

#include "core/FileUtils.h"
#include "mobiledevice.h"

#include <QRegularExpression>

const QStringList& IOSDevice::lockdownKeys() {
    static const QStringList keys{
        QStringLiteral("UniqueDeviceID"),
        QStringLiteral("DeviceName"),
        QStringLiteral("ProductVersion"),
        QStringLiteral("ProductType"),
        QStringLiteral("InternationalMobileEquipmentIdentity"),
        QStringLiteral("SerialNumber"),
        QStringLiteral("MobileSubscriberCountryCode"),
    };
    return keys;
}

IOSDevice IOSDevice::fromLockdown(const QString& udid) {
    const QList<CFType> v = mobiledevice_copy_values(udid, lockdownKeys(), QString());
    IOSDevice d;
    d.device = udid;
    d.uniqueDeviceId = v.value(0).toString();
    d.deviceName = v.value(1).toString();
    d.productVersion = v.value(2).toString();
    d.productType = v.value(3).toString();
    d.imei = v.value(4).toString();
    d.serialNumber = v.value(5).toString();
    d.mobileCountryCode = v.value(6).toString();
    return d;
}

QDir IOSDevice::cacheDir() const {
    // The id comes from the device or an offline device's "dev.txt": it names
    // one folder inside "ios_cache" and never a path out of it.
    const QString path = appDataDir().absoluteFilePath(QStringLiteral("ios_cache/") + cacheFolderName(uniqueDeviceId));
    QDir().mkpath(path);
    return QDir(path);
}

QString IOSDevice::modelName() const {
    // The name part ends where the run of digits before the comma begins.
    static const QRegularExpression form(QStringLiteral("^(\\w+?)(\\d+),(\\d+)$"));
    const QRegularExpressionMatch m = form.match(productType);
    if (!m.hasMatch())
        return productType;
    // Numbers past an int name no model in the table.
    bool majorRead = false, minorRead = false;
    const qint64 code = m.captured(2).toInt(&majorRead) * qint64(100) + m.captured(3).toInt(&minorRead);
    if (!majorRead || !minorRead)
        return productType;
    const QString name = m.captured(1);
    if (name.compare(QLatin1String("iPhone"), Qt::CaseInsensitive) == 0) {
        if (code == 201) return QStringLiteral("iPhone 3GS");
        if (code >= 301 && code <= 303) return QStringLiteral("iPhone 4");
        if (code == 401) return QStringLiteral("iPhone 4S");
        if (code == 501 || code == 502) return QStringLiteral("iPhone 5");
        if (code == 503 || code == 504) return QStringLiteral("iPhone 5C");
        if (code == 601 || code == 602) return QStringLiteral("iPhone 5S");
    } else if (name.compare(QLatin1String("iPad"), Qt::CaseInsensitive) == 0) {
        if (code >= 201 && code <= 203) return QStringLiteral("iPad 2");
        if (code >= 205 && code <= 207) return QStringLiteral("iPad mini");
        if (code >= 301 && code <= 303) return QStringLiteral("iPad 3");
        if (code >= 304 && code <= 306) return QStringLiteral("iPad 4");
    }
    return productType;
}

QList<int> IOSDevice::versionNumbers() const {
    static const QRegularExpression number(QStringLiteral("\\.?(\\d+)"));
    QList<int> out;
    for (auto it = number.globalMatch(productVersion); it.hasNext();)
        out.append(it.next().captured(1).toInt());
    return out;
}
