/*
 * Builds a plain or encrypted device backup folder for tests. Entries gathered by addFolder and
 * addFile become Manifest.mbdb records, file contents are written under each record's hashed name,
 * and Manifest.plist and Status.plist describe the device. All key material comes from fixed-seed
 * generators in keys(), so keyBagBytes and write derive the same salt and class keys
 * independently, and repeated runs give identical bytes. When encrypted, each file gets a fresh
 * key wrapped by its protection-class key, and the key bag wraps those class keys under a key
 * derived from the password.
 */
#include "BackupFixture.h"

#include "ios/backup/backupcrypto.h"
#include "ios/device/PlistNode.h"

#include <mbedtls/aes.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toUtf8().toStdString());
}

// Protection classes that have keys; files with a class outside 1..11 are stored unencrypted.
constexpr int kFirstClass = 1;
constexpr int kLastClass = 11;

QByteArray randomBytes(QRandomGenerator& rng, int n) {
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

QByteArray be32(qint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian<qint32>(v, b.data());
    return b;
}

// Key bag entry: four-byte tag, big-endian 32-bit length, then the value. For example,
// item("VERS", be32(3)) is 12 bytes.
QByteArray item(const char* tag, const QByteArray& value) {
    return QByteArray(tag, 4) + be32(qint32(value.size())) + value;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

}  // namespace

struct BackupFixture::Keys {
    QByteArray salt;
    QByteArray classKeys[kLastClass + 1];
    // Yields one file key per encrypted file in entry order, so adding or reordering entries
    // changes every later key.
    QRandomGenerator fileKeys;
};

// Reseeded on each call, so every caller sees the same salt and class keys.
BackupFixture::Keys BackupFixture::keys() const {
    Keys k;
    QRandomGenerator rng(0x5eed);
    k.salt = randomBytes(rng, 20);
    for (int c = kFirstClass; c <= kLastClass; ++c)
        k.classKeys[c] = randomBytes(rng, 32);
    k.fileKeys.seed(0xf11e);
    return k;
}

void BackupFixture::setPassword(const QString& password, int iterations) {
    password_ = password.isNull() ? QStringLiteral("") : password;
    iterations_ = iterations;
}

MbdbRecord& BackupFixture::addFolder(const QString& domain, const QString& path, quint32 mtime) {
    Entry& e = entries_.emplace_back();
    MbdbRecord& r = e.record;
    r.domain = MbdbString::fromText(domain);
    r.path = MbdbString::fromText(path);
    r.mode = 040755;
    // Each record gets its own inode number, in the order entries are added.
    r.inodeLow = nextInode_++;
    r.uid = r.gid = 501;
    r.mtime = r.atime = r.ctime = mtime;
    r.protectionClass = 4;
    return r;
}

MbdbRecord& BackupFixture::addFile(const QString& domain, const QString& path, const QByteArray& content,
                                   quint32 mtime) {
    // Reuses the folder setup, then turns the entry just appended (entries_.back()) into a file
    // with the size and SHA-1 of the plaintext.
    MbdbRecord& r = addFolder(domain, path, mtime);
    Entry& e = entries_.back();
    e.isFile = true;
    e.content = content;
    r.mode = kMbdbFileMode;
    r.size = quint64(content.size());
    r.dataHash.setBytes(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
    return r;
}

QByteArray BackupFixture::keyBagBytes() const {
    if (!encrypted())
        return {};
    const Keys k = keys();
    QRandomGenerator rng(0xba9);
    // PBKDF2-SHA1 of the password over the salt yields the 32-byte key that wraps each class key.
    const QByteArray passwordKey = pbkdf2Sha1(password_.toUtf8(), k.salt, iterations_, 32);
    QByteArray bag = item("VERS", be32(3)) + item("TYPE", be32(1)) + item("UUID", randomBytes(rng, 16)) +
                     item("HMCK", randomBytes(rng, 40)) + item("WRAP", be32(0)) + item("SALT", k.salt) +
                     item("ITER", be32(iterations_));
    // One wrapped-key record per class 1..11; each WPKY is 40 bytes, the 32-byte class key after
    // wrapping.
    for (int c = kFirstClass; c <= kLastClass; ++c)
        bag += item("UUID", randomBytes(rng, 16)) + item("CLAS", be32(c)) + item("WRAP", be32(2)) +
               item("KTYP", be32(0)) + item("WPKY", aesKeyWrap(passwordKey, k.classKeys[c]));
    return bag;
}

void BackupFixture::write(const QString& folder) const {
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot make %1").arg(folder));
    const QDir dir(folder);
    Keys k = keys();

    QList<MbdbRecord> records;
    for (const Entry& e : entries_) {
        MbdbRecord r = e.record;
        if (e.isFile) {
            QByteArray stored = e.content;
            if (encrypted() && r.protectionClass >= kFirstClass && r.protectionClass <= kLastClass) {
                const QByteArray fileKey = randomBytes(k.fileKeys, 32);
                // The stored encryptionKey is the class as 4 little-endian bytes followed by the
                // 40-byte wrapped file key, 44 bytes in all.
                QByteArray classTag(4, '\0');
                qToLittleEndian<quint32>(r.protectionClass, classTag.data());
                r.encryptionKey.setBytes(classTag + aesKeyWrap(k.classKeys[r.protectionClass], fileKey));
                // The record's dataHash stays the hash of the plaintext set in addFile.
                stored = aesCbcEncryptPadded(fileKey, e.content);
            }
            writeFile(dir.absoluteFilePath(r.hashedName()), stored);
        }
        records.append(r);
    }
    writeMbdb(records, dir.absoluteFilePath(QStringLiteral("Manifest.mbdb")));

    PlistNode lockdown = PlistNode::newDictionary();
    lockdown.set(QStringLiteral("UniqueDeviceID"), PlistNode::fromString(device.udid))
        .set(QStringLiteral("DeviceName"), PlistNode::fromString(device.name))
        .set(QStringLiteral("ProductType"), PlistNode::fromString(device.productType))
        .set(QStringLiteral("ProductVersion"), PlistNode::fromString(device.productVersion))
        .set(QStringLiteral("SerialNumber"), PlistNode::fromString(device.serial))
        .set(QStringLiteral("BuildVersion"), PlistNode::fromString(QStringLiteral("13G36")));
    PlistNode manifest = PlistNode::newDictionary();
    manifest.set(QStringLiteral("Lockdown"), lockdown)
        .set(QStringLiteral("Date"), PlistNode::fromDateTime(date))
        .set(QStringLiteral("IsEncrypted"), PlistNode::fromBool(encrypted()))
        .set(QStringLiteral("Version"), PlistNode::fromString(QStringLiteral("9.1")))
        .set(QStringLiteral("WasPasscodeSet"), PlistNode::fromBool(false))
        .set(QStringLiteral("Applications"), PlistNode::newDictionary());
    if (encrypted())
        manifest.set(QStringLiteral("BackupKeyBag"), PlistNode::fromByteArray(keyBagBytes()));
    PlistNode status = PlistNode::newDictionary();
    status.set(QStringLiteral("SnapshotState"), PlistNode::fromString(QStringLiteral("finished")))
        .set(QStringLiteral("BackupState"), PlistNode::fromString(QStringLiteral("new")))
        .set(QStringLiteral("IsFullBackup"), PlistNode::fromBool(false))
        .set(QStringLiteral("Version"), PlistNode::fromString(QStringLiteral("2.4")))
        .set(QStringLiteral("Date"), PlistNode::fromDateTime(date));
    auto encode = [this](const PlistNode& p) { return binaryPlist ? p.toBinary() : p.toXml().toUtf8(); };
    writeFile(dir.absoluteFilePath(QStringLiteral("Manifest.plist")), encode(manifest));
    writeFile(dir.absoluteFilePath(QStringLiteral("Status.plist")), encode(status));
}

// Standard AES key wrap with a 256-bit key: six passes over n 64-bit halves, with each AES step
// folding the counter n*j+i into the register. A 32-byte key gives n=4, 24 AES calls and 40 bytes
// out. A wrapping key that isn't 32 bytes, or input that isn't a positive multiple of 8, yields an
// empty array.
QByteArray aesKeyWrap(const QByteArray& kek, const QByteArray& plain) {
    const int n = int(plain.size() / 8);
    if (kek.size() != 32 || n < 1 || plain.size() % 8 != 0)
        return {};
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const uchar*>(kek.constData()), 256);
    // The standard's initial value, which unwrapping must recover.
    quint64 a = 0xA6A6A6A6A6A6A6A6ull;
    QByteArray r = plain;
    uchar* blocks = reinterpret_cast<uchar*>(r.data());
    uchar b[16];
    for (int j = 0; j <= 5; ++j) {
        for (int i = 1; i <= n; ++i) {
            qToBigEndian<quint64>(a, b);
            std::memcpy(b + 8, blocks + 8 * (i - 1), 8);
            mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, b, b);
            a = qFromBigEndian<quint64>(b) ^ (quint64(n) * quint64(j) + quint64(i));
            std::memcpy(blocks + 8 * (i - 1), b + 8, 8);
        }
    }
    mbedtls_aes_free(&aes);
    QByteArray out(8, '\0');
    qToBigEndian<quint64>(a, out.data());
    return out + r;
}

QByteArray aesCbcEncryptPadded(const QByteArray& key, const QByteArray& plain) {
    // Padding is always added. 5 bytes get 11 bytes of value 11, and 16 bytes get a full block of
    // 16s, making 32.
    const int pad = 16 - int(plain.size() % 16);
    QByteArray buf = plain + QByteArray(pad, char(pad));
    // Zero IV; mbedtls updates the iv in place, so it is a local array.
    uchar iv[16] = {};
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, reinterpret_cast<const uchar*>(key.constData()), 256);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, size_t(buf.size()), iv,
                          reinterpret_cast<const uchar*>(buf.constData()), reinterpret_cast<uchar*>(buf.data()));
    mbedtls_aes_free(&aes);
    return buf;
}
