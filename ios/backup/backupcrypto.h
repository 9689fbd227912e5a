#pragma once
// The primitives of encrypted backups, on mbed TLS: RFC 3394 key unwrap (on
// AES-ECB; Debian's mbed TLS has no key-wrap module), PBKDF2-HMAC-SHA1 and a
// running AES-256-CBC decryption. Nothing here throws or logs key material;
// every intermediate key buffer is wiped before it is freed. Any thread; an
// AesCbcDecryptor belongs to one thread.
#include <QByteArray>

#include <functional>
#include <memory>

// RFC 3394 unwrap with the default integrity value A6A6A6A6A6A6A6A6 under a
// 32-byte key-encryption key: the unwrapped bytes (8 fewer than wrapped), or
// empty for an integrity failure, a key that is not 32 bytes or an input of
// fewer than 16 bytes. Bytes beyond a multiple of 8 are ignored.
QByteArray aesKeyUnwrap(const QByteArray& kek, const QByteArray& wrapped);

// PBKDF2 with HMAC-SHA1; empty when iterations < 1, the library refuses, or
// cancelled (asked every few thousand rounds, on the calling thread) turns true.
QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length,
                      const std::function<bool()>& cancelled = {});

// Zeroes the bytes in place when this array is their only owner; a shared
// buffer is left to its last owner.
void wipeBytes(QByteArray& bytes);

// One CBC stream under one 256-bit key with an all-zero initial vector: the
// chaining value runs across calls, so pieces decrypt as one stream.
class AesCbcDecryptor {
public:
    // key: 32 bytes; isValid() tells whether the library took it.
    explicit AesCbcDecryptor(const QByteArray& key);
    ~AesCbcDecryptor();
    AesCbcDecryptor(const AesCbcDecryptor&) = delete;
    AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;

    bool isValid() const { return valid_; }
    // Decrypts length bytes (a multiple of 16) from in to out (may be the
    // same buffer); false when refused.
    bool decrypt(const char* in, qsizetype length, char* out);

private:
    struct State;
    std::unique_ptr<State> state_;
    bool valid_ = false;
};
