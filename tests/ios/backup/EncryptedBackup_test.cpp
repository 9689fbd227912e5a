/*
 * Builds an encrypted backup on disk with BackupFixture, then drives BackupManifest through
 * unlock, load and extractFile against it. SetUp writes the backup and reads the manifest plist,
 * and each test chooses whether to unlock before loading. rewriteIndex edits records in
 * Manifest.mbdb and reloads the manifest, so node() sees the edited records. Failure tests check
 * both the thrown error and that no destination file is left behind. The last test decrypts one
 * stored file with python3's cryptography package, independently of this code, and compares the
 * SHA-1 of the result with the record's data hash.
 */
#include "ios/backup/BackupManifest.h"

#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kHome = QStringLiteral("HomeDomain");
// The password has a non-ASCII letter and an inner space, so unlock only succeeds if the whole
// text, byte for byte, reaches key derivation.
const QString kPassword = QStringLiteral("päss word");

// Deterministic filler where byte i is (i*31 + i/256) & 0xff: i=1 gives 31, and i=256 gives
// (7936+1)&0xff = 1. The i/256 term keeps each 256-byte stretch from repeating the one before.
QByteArray pattern(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + i / 256) & 0xff);
    return b;
}

class EncryptedBackup : public ::testing::Test {
protected:
    // Covers the padding cases: 0 bytes pads to 16, 20 to 32, 32 (already whole blocks) to 48,
    // 8192 to 8208 and 100000 to 100016.
    static constexpr int kSizes[] = {0, 20, 32, 8192, 100000};

    // Each sized file gets mtime 1300000000+size, so the extraction test can tell the files' times
    // apart. Loading is left to the tests so that one of them can load without unlocking.
    void SetUp() override {
        fx.setPassword(kPassword);
        for (int size : kSizes)
            fx.addFile(kHome, QStringLiteral("f%1").arg(size), pattern(size), quint32(1300000000 + size));
        fx.addFile(kHome, QStringLiteral("nokey"), "as it lies");
        fx.write(dir.path());
        m.readManifestPlist();
    }
    // A failing ASSERT here returns only from this helper, so the calling test keeps running.
    void unlockAndLoad() {
        ASSERT_EQ(m.unlock(kPassword), KeyBagUnlock::Unlocked);
        m.load();
    }
    // Searches only the root's direct children and returns nullptr when nothing matches. Callers
    // dereference the result without checking it.
    const BackupTreeNode* node(const QString& name) const {
        for (const BackupTreeNode* n : m.root()->children)
            if (n->name == name)
                return n;
        return nullptr;
    }
    // The on-disk ciphertext, named by the record's hashed name inside the backup directory.
    QString stored(const QString& name) const { return dir.filePath(node(name)->record.hashedName()); }
    // The change runs on every record, so callers filter by path themselves. The reload makes
    // node() return records carrying the edits.
    void rewriteIndex(const std::function<void(MbdbRecord&)>& change) {
        MbdbIndex index = readMbdb(dir.filePath(QStringLiteral("Manifest.mbdb")));
        for (MbdbRecord& r : index)
            change(r);
        writeMbdb(index.values(), dir.filePath(QStringLiteral("Manifest.mbdb")));
        m.load();
    }

    // dir is declared before m, so dir.path() is already valid when m is initialised.
    QTemporaryDir dir, out;
    BackupFixture fx;
    BackupManifest m{dir.path()};
};

// A refusal leaves the manifest usable: the right password still unlocks after wrong, empty and
// space-prefixed attempts.
TEST_F(EncryptedBackup, RightWrongRightPassword) {
    EXPECT_TRUE(m.info().IsEncrypted);
    EXPECT_EQ(m.unlock(kPassword), KeyBagUnlock::Unlocked);
    EXPECT_EQ(m.unlock(QStringLiteral("wrong")), KeyBagUnlock::Refused);
    EXPECT_EQ(m.unlock(QString()), KeyBagUnlock::Refused);
    EXPECT_EQ(m.unlock(QStringLiteral(" ") + kPassword), KeyBagUnlock::Refused);
    EXPECT_EQ(m.unlock(kPassword), KeyBagUnlock::Unlocked);
}

TEST_F(EncryptedBackup, FilesOfEverySizeExtractByteExactWithTheirTimes) {
    unlockAndLoad();
    for (int size : kSizes) {
        const QString name = QStringLiteral("f%1").arg(size);
        SCOPED_TRACE(size);
        // The padded size is (size/16 + 1)*16, so a whole-block file still gains a full 16-byte
        // block.
        EXPECT_EQ(QFileInfo(stored(name)).size(), (size / 16 + 1) * 16);  // padded
        const QString dest = out.filePath(name);
        m.extractFile(node(name), dest);
        EXPECT_EQ(testutil::readFile(dest), pattern(size));
        EXPECT_EQ(QFileInfo(dest).lastModified().toSecsSinceEpoch(), 1300000000 + size);
    }
}

// Extraction without a class key must throw, name the hashed file in the error and never copy the
// ciphertext out. After unlocking, three damaged records must each fail the same way: a flipped
// wrapped-key bit, a key cut to 43 bytes and an unknown protection class.
TEST_F(EncryptedBackup, KeyThatCannotBeUnwrappedIsNeverCopied) {
    m.load();  // never unlocked: no class key
    const QString dest = out.filePath(QStringLiteral("x"));
    const QString hashed = node(QStringLiteral("f20"))->record.hashedName();
    try {
        m.extractFile(node(QStringLiteral("f20")), dest);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("cannot decrypt ") + hashed);
    }
    EXPECT_FALSE(QFileInfo::exists(dest));

    ASSERT_EQ(m.unlock(kPassword), KeyBagUnlock::Unlocked);
    for (const auto& change : std::initializer_list<std::function<void(MbdbRecord&)>>{
             [](MbdbRecord& r) { r.encryptionKey.bytes[10] = char(r.encryptionKey.bytes[10] ^ 1); },
             [](MbdbRecord& r) { r.encryptionKey.setBytes(r.encryptionKey.bytes.left(43)); },
             [](MbdbRecord& r) { r.protectionClass = 200; }}) {
        // Only the f20 record is edited. Each change is captured by reference from the loop.
        rewriteIndex([&](MbdbRecord& r) { if (r.path.toString() == QLatin1String("f20")) change(r); });
        EXPECT_THROW(m.extractFile(node(QStringLiteral("f20")), dest), std::runtime_error);
        EXPECT_FALSE(QFileInfo::exists(dest));
        // Rewrites the untouched backup, so the next change starts from the original index.
        fx.write(dir.path());
    }
}

// A record with an empty encryptionKey is copied without decryption. Its size is set to 11, the
// length of "plain bytes".
TEST_F(EncryptedBackup, RecordWithoutKeyIsCopiedAsItLies) {
    unlockAndLoad();
    testutil::writeFile(stored(QStringLiteral("nokey")), "plain bytes");
    rewriteIndex([](MbdbRecord& r) {
        if (r.path.toString() == QLatin1String("nokey")) {
            r.encryptionKey = MbdbString();
            r.size = 11;
        }
    });
    m.extractFile(node(QStringLiteral("nokey")), out.filePath(QStringLiteral("n")));
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("n"))), QByteArray("plain bytes"));
}

TEST_F(EncryptedBackup, DamagedCiphertextAndFullDiskFail) {
    unlockAndLoad();
    // Dropping 5 bytes leaves a length that is not a multiple of 16, and the error names the file
    // followed by the AES error text.
    QByteArray cut = testutil::readFile(stored(QStringLiteral("f100000")));
    testutil::writeFile(stored(QStringLiteral("f100000")), cut.left(cut.size() - 5));
    try {
        m.extractFile(node(QStringLiteral("f100000")), out.filePath(QStringLiteral("c")));
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  node(QStringLiteral("f100000"))->record.hashedName() + QStringLiteral(", POLARSSL_ERR_AES_INVALID_INPUT_LENGTH."));
    }
    const QByteArray whole = testutil::readFile(stored(QStringLiteral("f8192")));
    // 8176 is 511 whole blocks, so the block check passes, but it is shorter than the 8192 bytes
    // the record declares.
    testutil::writeFile(stored(QStringLiteral("f8192")), whole.left(8176));  // whole blocks, but too few
    EXPECT_THROW(m.extractFile(node(QStringLiteral("f8192")), out.filePath(QStringLiteral("s"))), std::runtime_error);
    // With the limit at 16, writing the 32 bytes of f32 fails. The check below requires that no
    // partial output is left.
    const testutil::FileSizeLimit full(16);
    EXPECT_THROW(m.extractFile(node(QStringLiteral("f32")), out.filePath(QStringLiteral("f"))), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("f"))));
}

// Debian's python3-cryptography reads the fixture the way the device's own
// format is defined: password key, class key, file key, AES-CBC.
TEST_F(EncryptedBackup, PythonCryptographyDecryptsTheFixture) {
    unlockAndLoad();
    const MbdbRecord& r = node(QStringLiteral("f100000"))->record;
    // The script parses the key bag the same way: a new class record starts at each UUID after the
    // header's. It derives a 32-byte PBKDF2-SHA1 key, unwraps the class key and then the file key
    // (skipping the key's first 4 bytes), decrypts with AES-CBC and a zero IV, and hashes the
    // first size bytes.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral(R"(
import sys, struct, hashlib, plistlib
from cryptography.hazmat.primitives.keywrap import aes_key_unwrap
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
folder, password, wrapped, cls, size, hashed = sys.argv[1:]
bag = plistlib.load(open(folder + '/Manifest.plist', 'rb'))['BackupKeyBag']
header, classes, cur, pos = {}, {}, None, 0
while pos < len(bag):
    tag, n = bag[pos:pos+4].decode(), struct.unpack('>i', bag[pos+4:pos+8])[0]
    val = bag[pos+8:pos+8+n]; pos += 8 + n
    if tag == 'UUID' and 'UUID' in header:
        cur = {}
    if cur is None: header[tag] = val
    else:
        cur[tag] = val
        if 'CLAS' in cur: classes[struct.unpack('>i', cur['CLAS'])[0]] = cur
key = hashlib.pbkdf2_hmac('sha1', password.encode(), header['SALT'], struct.unpack('>i', header['ITER'])[0], 32)
classkey = aes_key_unwrap(key, classes[int(cls)]['WPKY'])
filekey = aes_key_unwrap(classkey, bytes.fromhex(wrapped)[4:])
d = Cipher(algorithms.AES(filekey), modes.CBC(b'\0' * 16)).decryptor()
data = d.update(open(folder + '/' + hashed, 'rb').read()) + d.finalize()
sys.stdout.write(hashlib.sha1(data[:int(size)]).hexdigest())
)"),
              dir.path(), kPassword, QString::fromLatin1(r.encryptionKey.bytes.toHex()), QString::number(r.protectionClass),
              QString::number(r.size), r.hashedName()});
    ASSERT_TRUE(py.waitForFinished(testutil::kPatienceMs));
    // On failure, Python's stderr is printed with the assertion.
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput(), r.dataHash.bytes.toHex());
}

}  // namespace
