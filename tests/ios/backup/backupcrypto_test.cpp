/*
 * Tests the backup crypto helpers and key bag handling. These cover AES key wrap and unwrap
 * against a fixed vector and tampered inputs, unwrapFileKey's length and class checks, streaming
 * AES-CBC decryption, PBKDF2-SHA1 with cancellation, parseKeyBag's tag-length-value layout and the
 * outcomes of unlockKeyBag. The helpers signal failure with an empty QByteArray, and unlockKeyBag
 * returns a KeyBagUnlock value. item and be32 build key bags by hand, while BackupFixture supplies
 * well-formed bags that tests corrupt in place. A successful unlock stores a 32-byte "KEY" in each
 * class, which unwrapFileKey needs.
 */
#include "ios/backup/BackupKeyBag.h"
#include "ios/backup/backupcrypto.h"

#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The wrapped value is 40 bytes, 8 more than the 32-byte key data.
const QByteArray kKek = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
const QByteArray kKeyData = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F");
const QByteArray kWrapped =
    QByteArray::fromHex("28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");

TEST(KeyWrap, Rfc3394Section46Vector) {
    EXPECT_EQ(aesKeyUnwrap(kKek, kWrapped), kKeyData);
    EXPECT_EQ(aesKeyWrap(kKek, kKeyData), kWrapped);
    // A flipped bit in the first 8-byte block (bytes 0 and 7), the first data block (byte 8) or
    // the last byte (39) must all make the unwrap return empty rather than a wrong key.
    for (int i : {0, 7, 8, 39}) {
        QByteArray flipped = kWrapped;
        flipped[i] = char(flipped[i] ^ 0x01);
        EXPECT_TRUE(aesKeyUnwrap(kKek, flipped).isEmpty()) << i;
    }
    EXPECT_TRUE(aesKeyUnwrap(kKek.left(16), kWrapped).isEmpty());
    // Eight bytes hold no key data at all.
    EXPECT_TRUE(aesKeyUnwrap(kKek, kWrapped.left(8)).isEmpty());
}

// unwrapFileKey takes the class key from classes[cls]["KEY"] and accepts only a 40-byte wrapped
// key, so 39 and 41 bytes both fail.
TEST(KeyWrap, FileKeyMustBeFortyBytes) {
    BackupKeyBag bag;
    bag.classes[3][QStringLiteral("KEY")] = kKek;
    EXPECT_EQ(unwrapFileKey(bag, 3, kWrapped), kKeyData);
    EXPECT_TRUE(unwrapFileKey(bag, 3, kWrapped.left(39)).isEmpty());
    EXPECT_TRUE(unwrapFileKey(bag, 3, kWrapped + '\0').isEmpty());
    EXPECT_TRUE(unwrapFileKey(bag, 4, kWrapped).isEmpty());  // no such class
    // Class 5 exists but has no "KEY", the state of a bag that was never unlocked.
    bag.classes[5][QStringLiteral("CLAS")] = QByteArray("\0\0\0\5", 4);
    EXPECT_TRUE(unwrapFileKey(bag, 5, kWrapped).isEmpty());  // class not unlocked
}

TEST(Aes, CbcStreamInPiecesEqualsOneCall) {
    const QByteArray key(32, '\x42');
    QByteArray plain(96, '\0');
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char(i);
    // 112 = 96 plaintext bytes plus a full 16-byte padding block.
    const QByteArray cipher = aesCbcEncryptPadded(key, plain);  // 112 bytes
    QByteArray whole(cipher.size(), '\0'), pieces(cipher.size(), '\0');
    AesCbcDecryptor one(key), two(key);
    ASSERT_TRUE(one.decrypt(cipher.constData(), cipher.size(), whole.data()));
    // The decryptor keeps its chaining state between calls, so 48 then 64 bytes give the same
    // result as 112 at once.
    ASSERT_TRUE(two.decrypt(cipher.constData(), 48, pieces.data()));
    ASSERT_TRUE(two.decrypt(cipher.constData() + 48, 64, pieces.data() + 48));
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(whole.left(96), plain);
    // 20 is not a multiple of 16, so decrypt refuses it. A 31-byte key leaves the decryptor
    // invalid.
    EXPECT_FALSE(one.decrypt(cipher.constData(), 20, whole.data()));
    EXPECT_FALSE(AesCbcDecryptor(key.left(31)).isValid());
}

TEST(Pbkdf2, Rfc6070Vectors) {
    EXPECT_EQ(pbkdf2Sha1("password", "salt", 2, 20).toHex(), QByteArray("ea600e44311f192490414fa62d3027f05da0c066"));
    EXPECT_EQ(pbkdf2Sha1("password", "salt", 4096, 20).toHex(), QByteArray("4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"));
    // Two blocks, the second cut short.
    EXPECT_EQ(pbkdf2Sha1("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25).toHex(),
              QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"));
    // Zero iterations gives an empty result instead of a key.
    EXPECT_TRUE(pbkdf2Sha1("password", "salt", 0, 20).isEmpty());
}

// The cancel callback is polled during derivation. It returns true on its third call, and asked
// staying at 3 shows it is not called again after that. With INT_MAX rounds, derivation would not
// end before the cancel takes effect.
TEST(Pbkdf2, StopsAtTheFirstCancelItSees) {
    int asked = 0;
    const int hours = std::numeric_limits<int>::max();  // rounds that would take hours
    EXPECT_TRUE(pbkdf2Sha1("password", "salt", hours, 32, [&asked] { return ++asked == 3; }).isEmpty());
    EXPECT_EQ(asked, 3);
}

// Builds one key bag item: a 4-byte tag, a big-endian signed 32-bit length, then the value. For
// example, item("UUID", "bag") is 11 bytes.
QByteArray item(const char* tag, const QByteArray& value) {
    QByteArray len(4, '\0');
    qToBigEndian<qint32>(qint32(value.size()), len.data());
    return QByteArray(tag, 4) + len + value;
}

QByteArray be32(qint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian<qint32>(v, b.data());
    return b;
}

// Items fill the header until a CLAS appears or a second UUID arrives, and a repeated tag keeps
// its last value (SALT reads s2). CLAS 9 opens a class with no UUID. Each later UUID starts a
// record filed under its CLAS, so a second class 1 replaces the first wholesale. A record without
// CLAS is dropped.
TEST(KeyBag, FilesItemsIntoHeaderAndClassRecords) {
    const QByteArray bytes = item("VERS", be32(3)) + item("UUID", "bag") + item("WRAP", be32(1)) +
                             item("SALT", "s1") + item("SALT", "s2") + item("ITER", be32(5)) +
                             item("CLAS", be32(9)) + item("WPKY", "orphan") +                       // before the 2nd UUID
                             item("UUID", "c1") + item("CLAS", be32(1)) + item("WRAP", be32(2)) + item("WPKY", "k1") +
                             item("UUID", "c2") + item("CLAS", be32(2)) + item("WRAP", be32(3)) +
                             item("UUID", "c1bis") + item("CLAS", be32(1)) + item("KTYP", be32(0)) +  // replaces class 1
                             item("UUID", "noclass") + item("WPKY", "dropped");
    const BackupKeyBag bag = parseKeyBag(bytes);
    EXPECT_TRUE(bag.intact);
    EXPECT_EQ(bag.header.value(QStringLiteral("UUID")), QByteArray("bag"));
    EXPECT_EQ(bag.header.value(QStringLiteral("SALT")), QByteArray("s2"));
    EXPECT_EQ(keyBagTagInt(bag.header, QStringLiteral("WRAP")), 1);
    EXPECT_EQ(keyBagTagInt(bag.header, QStringLiteral("ITER")), 5);
    EXPECT_EQ(bag.classes.keys(), (QList<int>{1, 2, 9}));
    EXPECT_EQ(bag.classes[9].value(QStringLiteral("WPKY")), QByteArray("orphan"));
    EXPECT_FALSE(bag.classes[9].contains(QStringLiteral("UUID")));
    EXPECT_EQ(bag.classes[1].value(QStringLiteral("UUID")), QByteArray("c1bis"));
    EXPECT_FALSE(bag.classes[1].contains(QStringLiteral("WPKY")));
    EXPECT_EQ(keyBagTagInt(bag.classes[2], QStringLiteral("WRAP")), 3);
    EXPECT_EQ(keyBagTagInt(bag.classes[2], QStringLiteral("KTYP")), 0);  // missing reads 0

    // No header "WRAP" before the first class: that class's "WRAP" goes to the header.
    const BackupKeyBag early = parseKeyBag(item("UUID", "bag") + item("UUID", "c") + item("CLAS", be32(3)) + item("WRAP", be32(2)));
    EXPECT_EQ(keyBagTagInt(early.header, QStringLiteral("WRAP")), 2);
    EXPECT_EQ(keyBagTagInt(early.classes[3], QStringLiteral("WRAP")), 0);
}

TEST(KeyBag, BadLengthsLeaveAKeyBagThatNeverUnlocks) {
    BackupFixture fx;
    fx.setPassword(QStringLiteral("pw"));
    const QByteArray good = fx.keyBagBytes();
    ASSERT_TRUE(parseKeyBag(good).intact);
    QByteArray negative = good;
    qToBigEndian<qint32>(-1, negative.data() + 4);
    QByteArray pastEnd = good;
    qToBigEndian<qint32>(qint32(good.size()), pastEnd.data() + 4);
    // The four bad bags are cut by one byte, followed by a partial item, given a negative first
    // length, or given a first length reaching past the end. Each parses as not intact, and even
    // the right password meets NeverUnlocks.
    for (const QByteArray& bad : {good.left(good.size() - 1), good + "TAG", negative, pastEnd}) {
        BackupKeyBag bag = parseKeyBag(bad);
        EXPECT_FALSE(bag.intact);
        EXPECT_EQ(unlockKeyBag("pw", bag), KeyBagUnlock::NeverUnlocks);
    }
}

TEST(KeyBag, UnlockNeedsAPasswordWrappedKeyAndIterations) {
    BackupFixture fx;
    fx.setPassword(QStringLiteral("secret"), 3);
    BackupKeyBag bag = parseKeyBag(fx.keyBagBytes());
    EXPECT_EQ(unlockKeyBag("wrong", bag), KeyBagUnlock::Refused);
    bag = parseKeyBag(fx.keyBagBytes());
    ASSERT_EQ(unlockKeyBag("secret", bag), KeyBagUnlock::Unlocked);
    // Every class must now hold a 32-byte unwrapped key.
    for (const KeyBagTags& c : std::as_const(bag.classes))
        EXPECT_EQ(c.value(QStringLiteral("KEY")).size(), 32);

    // Nothing asks for the password: no text may unlock it.
    const QByteArray noPassword = item("UUID", "bag") + item("WRAP", be32(0)) + item("SALT", "s") + item("ITER", be32(1)) +
                                  item("UUID", "c") + item("CLAS", be32(1)) + item("WRAP", be32(1)) + item("WPKY", kWrapped);
    BackupKeyBag none = parseKeyBag(noPassword);
    // Even the empty password gets NeverUnlocks, not Refused.
    EXPECT_EQ(unlockKeyBag("", none), KeyBagUnlock::NeverUnlocks);
    EXPECT_EQ(unlockKeyBag("anything", none), KeyBagUnlock::NeverUnlocks);

    // No rounds: no password opens it, the right one neither.
    for (const qint32 rounds : {0, -1, std::numeric_limits<qint32>::min()}) {
        QByteArray bytes = fx.keyBagBytes();
        // indexOf finds the first "ITER", and +8 skips its tag and length to reach the value.
        qToBigEndian<qint32>(rounds, bytes.data() + bytes.indexOf("ITER") + 8);
        BackupKeyBag noRounds = parseKeyBag(bytes);
        EXPECT_EQ(unlockKeyBag("secret", noRounds), KeyBagUnlock::NeverUnlocks) << rounds;
    }
}

TEST(KeyBag, RoundsAreBoundedAndTheirDerivationCancellable) {
    BackupFixture fx;
    fx.setPassword(QStringLiteral("secret"), 3);
    const auto askingRounds = [&fx](qint32 rounds) {
        QByteArray bytes = fx.keyBagBytes();
        qToBigEndian<qint32>(rounds, bytes.data() + bytes.indexOf("ITER") + 8);
        return parseKeyBag(bytes);
    };
    // Rounds above kMaxKeyBagIterations are rejected as TooManyRounds.
    for (const qint32 rounds : {kMaxKeyBagIterations + 1, std::numeric_limits<qint32>::max()}) {
        BackupKeyBag bag = askingRounds(rounds);
        EXPECT_EQ(unlockKeyBag("secret", bag), KeyBagUnlock::TooManyRounds) << rounds;
    }
    // At the ceiling the rounds are derived, until the user cancels.
    BackupKeyBag bag = askingRounds(kMaxKeyBagIterations);
    int asked = 0;
    // The callback says cancel on its second call. The result is Cancelled, and no "KEY" is stored
    // in the first class.
    EXPECT_EQ(unlockKeyBag("secret", bag, [&asked] { return ++asked >= 2; }), KeyBagUnlock::Cancelled);
    EXPECT_FALSE(bag.classes.first().contains(QStringLiteral("KEY")));
}

}  // namespace
