#pragma once
// The key bag of an encrypted backup ("BackupKeyBag" of "Manifest.plist"):
// parsed into header tags and one tag record per protection class, unlocked
// with the backup password (class keys unwrapped into "KEY"), and the source
// of every file key. Passwords and keys are never logged.
//
// Parsing and unlocking run on one thread (the password check's worker)
// before any other worker uses the backup; unwrapFileKey only reads, so
// workers may call it concurrently on a key bag nobody changes any more.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

using KeyBagTags = QMap<QString, QByteArray>;

struct BackupKeyBag {
    // The key bag's own "UUID", its first "WRAP", and every other tag that is
    // no class tag ("SALT", "ITER", ...).
    KeyBagTags header;
    // Class number to that class's tags, with "KEY" once unlocked.
    QMap<int, KeyBagTags> classes;
    // False when an item's length ran past the end or was negative: such a
    // key bag never unlocks.
    bool intact = true;

    BackupKeyBag() = default;
    BackupKeyBag(const BackupKeyBag&) = default;
    BackupKeyBag& operator=(const BackupKeyBag&) = default;
    // Wipes the unwrapped class keys it alone holds.
    ~BackupKeyBag();
};

// Items (4-byte tag, 4-byte big-endian length, value) filed into a key bag.
BackupKeyBag parseKeyBag(const QByteArray& bytes);
// The first 4 bytes of the tag's value, big-endian; 0 when the tag is missing
// or its value is shorter.
qint32 keyBagTagInt(const KeyBagTags& tags, const QString& tag);
// The most rounds of key derivation a key bag may ask for. Backups of this
// format ask 10,000; a count read from a damaged or crafted backup would keep
// the derivation running for hours.
inline constexpr qint32 kMaxKeyBagIterations = 10'000'000;

enum class KeyBagUnlock {
    Unlocked,
    Refused,        // a wrong password
    NeverUnlocks,   // a key bag no password opens: nothing was derived
    TooManyRounds,  // "ITER" above kMaxKeyBagIterations: nothing was derived
    Cancelled,      // cancelled turned true during the derivation
};

// Derives the password key (PBKDF2-HMAC-SHA1 over "SALT", "ITER" rounds) and
// unwraps every class key wrapped with it (class "WRAP" bit 2). NeverUnlocks
// unless the key bag is intact, "ITER" is at least 1 and at least one class
// key is password-wrapped; then Unlocked when every such key unwraps, Refused
// at the first that does not. cancelled is asked every few thousand rounds.
KeyBagUnlock unlockKeyBag(const QByteArray& passwordUtf8, BackupKeyBag& bag,
                          const std::function<bool()>& cancelled = {});
// The 32-byte key of one file, or empty: no such class, a wrapped key that is
// not 40 bytes, a class that was not unlocked, or an integrity failure.
QByteArray unwrapFileKey(const BackupKeyBag& bag, int protectionClass, const QByteArray& wrappedKey);
