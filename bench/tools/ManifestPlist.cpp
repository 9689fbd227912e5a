/*
 * Builds a nested CFType dictionary shaped like a backup manifest, with a data-sync block of four
 * account kinds, a lockdown block of device values, one dictionary per app and a few top-level
 * keys. Each app's three binary blobs are random bytes that grow with the app's index, so the size
 * scales with apps. A fixed seed and a fixed timestamp make the result depend only on apps.
 */
#include "ManifestPlist.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// Fills size / 4 random 32-bit words. Every size passed below is a multiple of 4, so no byte is
// left uninitialized.
QByteArray noise(QRandomGenerator& random, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    return out;
}

}  // namespace

CFType manifestOf(int apps) {
    // One generator is drawn from in call order: each app's SINF, icon and metadata, then the key
    // bag. Reordering or adding a draw changes every later blob.
    QRandomGenerator random(51);
    CFType dataSync = CFType::newDictionary();
    // Each kind gets an entry holding an "Account Names" array and a "Sources" array, e.g.
    // "com.apple.Notes.iCloud" for Notes.
    for (const char* kind : {"Bookmarks", "Calendars", "Contacts", "Notes"}) {
        CFType sources = CFType::newArray();
        sources.append(CFType::fromString(QStringLiteral("com.apple.%1.iCloud").arg(QLatin1String(kind))));
        CFType entry = CFType::newDictionary();
        entry
            .set(QStringLiteral("Account Names"),
                 CFType::newArray().append(CFType::fromString(QStringLiteral("iCloud"))))
            .set(QStringLiteral("Sources"), sources);
        dataSync.set(QLatin1String(kind), entry);
    }
    CFType lockdown = CFType::newDictionary();
    lockdown.set(QStringLiteral("BuildVersion"), CFType::fromString(QStringLiteral("13G36")))
        .set(QStringLiteral("DeviceName"), CFType::fromString(QStringLiteral("Anna's iPhone")))
        .set(QStringLiteral("ProductType"), CFType::fromString(QStringLiteral("iPhone8,1")))
        .set(QStringLiteral("ProductVersion"), CFType::fromString(QStringLiteral("9.3.5")))
        .set(QStringLiteral("SerialNumber"), CFType::fromString(QStringLiteral("F17QX0ABGRY9")))
        .set(QStringLiteral("UniqueDeviceID"),
             CFType::fromString(QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f9012345678")))
        .set(QStringLiteral("com.apple.MobileDeviceCrashCopy"),
             CFType::newDictionary().set(QStringLiteral("ShouldSubmit"), CFType::fromBool(true)))
        .set(QStringLiteral("com.apple.mobile.data_sync"), dataSync)
        .set(QStringLiteral("com.apple.iTunes.backup"), CFType::newDictionary());
    CFType applications = CFType::newDictionary();
    // With 300 apps the blobs total about 1.28 MB of SINF, 9.01 MB of icons and 1.41 MB of
    // metadata. For example, the icons are 300 × 20480 + 64 × (0 + … + 299) = 6144000 + 2870400
    // bytes.
    for (int i = 0; i < apps; ++i) {
        const QString bundle = QStringLiteral("com.example.app%1").arg(i);
        CFType app = CFType::newDictionary();
        app.set(QStringLiteral("ApplicationSINF"), CFType::fromByteArray(noise(random, 3 * 1024 + 8 * i)))
            .set(QStringLiteral("CFBundleIdentifier"), CFType::fromString(bundle))
            .set(QStringLiteral("CFBundleVersion"),
                 CFType::fromString(QStringLiteral("%1.%2").arg(1 + i % 7).arg(i % 10)))
            .set(QStringLiteral("Path"),
                 CFType::fromString(QStringLiteral("/var/mobile/Containers/Bundle/Application/"
                                                   "5F3E%1-1C2B-4A5D-9E8F-0A1B2C3D4E5F/App%2.app")
                                        .arg(i, 4, 10, QLatin1Char('0'))
                                        .arg(i)))
            .set(QStringLiteral("PlaceholderIcon"), CFType::fromByteArray(noise(random, 20 * 1024 + 64 * i)))
            .set(QStringLiteral("iTunesMetadata"), CFType::fromByteArray(noise(random, 4 * 1024 + 4 * i)));
        // Keyed by the bundle identifier, which is unique per index, so no app overwrites another.
        applications.set(bundle, app);
    }
    CFType manifest = CFType::newDictionary();
    manifest.set(QStringLiteral("Applications"), applications)
        .set(QStringLiteral("BackupKeyBag"), CFType::fromByteArray(noise(random, 6 * 1024)))
        .set(QStringLiteral("Date"), CFType::fromDateTime(QDateTime(QDate(2016, 9, 1), QTime(12, 30))))
        .set(QStringLiteral("IsEncrypted"), CFType::fromBool(true))
        .set(QStringLiteral("Lockdown"), lockdown)
        .set(QStringLiteral("SystemDomainsVersion"), CFType::fromString(QStringLiteral("24.0")))
        .set(QStringLiteral("Version"), CFType::fromString(QStringLiteral("10.0")))
        .set(QStringLiteral("WasPasscodeSet"), CFType::fromBool(true));
    return manifest;
}
