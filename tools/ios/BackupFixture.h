#pragma once
// Builds iTunes-format backup folders, plain or encrypted under a known
// password, for tests and for the simulated backup tool: "Manifest.plist"
// (binary or XML, through PlistNode), "Status.plist", "Manifest.mbdb" written
// by the product's own writer, and every file under its hashed name.
// Encrypted folders carry a key bag whose class keys are wrapped with the
// password's key and files encrypted with keys of their own, as the device
// makes them. Keys come from a fixed seed, so a fixture is the same on every
// run. Not thread-safe; write() throws std::runtime_error.
#include "ios/backup/mbdb.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>

class BackupFixture {
public:
    static constexpr quint32 kTime = 1400000000;  // 2014-05-13

    struct Device {
        QString udid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QString name = QStringLiteral("Test iPhone");
        QString productType = QStringLiteral("iPhone8,1");
        QString productVersion = QStringLiteral("9.3.5");
        QString serial = QStringLiteral("F00TESTSERIAL");
    };
    Device device;
    QDateTime date = QDateTime::fromSecsSinceEpoch(1462330921, Qt::UTC);
    bool binaryPlist = true;

    // Makes the backup encrypted: every class key is wrapped under the key of
    // PBKDF2-HMAC-SHA1(password, salt, iterations).
    void setPassword(const QString& password, int iterations = 10);
    bool encrypted() const { return !password_.isNull(); }

    // Records in the order added. The returned record may be changed until
    // write(); it stays valid as more are added.
    MbdbRecord& addFolder(const QString& domain, const QString& path, quint32 mtime = kTime);
    MbdbRecord& addFile(const QString& domain, const QString& path, const QByteArray& content, quint32 mtime = kTime);

    // The key bag written into "Manifest.plist" (empty when not encrypted).
    QByteArray keyBagBytes() const;

    // Writes the backup into folder, created when missing.
    void write(const QString& folder) const;

private:
    struct Entry {
        MbdbRecord record;
        QByteArray content;
        bool isFile = false;
    };
    struct Keys;
    Keys keys() const;

    std::deque<Entry> entries_;
    QString password_;
    int iterations_ = 0;
    quint32 nextInode_ = 1;
};

// RFC 3394 key wrap (default integrity value) under a 32-byte key: the
// inverse of the product's unwrap, for building encrypted fixtures.
QByteArray aesKeyWrap(const QByteArray& kek, const QByteArray& plain);
// AES-256-CBC with a zero IV and PKCS#7 padding, as backup files are stored.
QByteArray aesCbcEncryptPadded(const QByteArray& key, const QByteArray& plain);
