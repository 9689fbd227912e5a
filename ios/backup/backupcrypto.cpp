/*
 * Builds the backup key primitives directly on mbed TLS calls. aesKeyUnwrap runs the RFC 3394
 * unwrap loop with single-block AES-ECB decryptions. pbkdf2Sha1 computes each 20-byte output block
 * by chained HMACs, so it can poll for cancellation between rounds. AesCbcDecryptor keeps its key
 * schedule and running IV in a heap State, so that successive decrypt calls chain. Small RAII
 * holders free the mbed TLS contexts on every return path, and stack buffers and rejected outputs
 * are zeroized first.
 */
#include "backupcrypto.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 kDefaultIv = 0xA6A6A6A6A6A6A6A6ull;

struct AesContext {
    mbedtls_aes_context ctx;
    AesContext() { mbedtls_aes_init(&ctx); }
    ~AesContext() { mbedtls_aes_free(&ctx); }  // zeroes the key schedule
};

}  // namespace

void wipeBytes(QByteArray& bytes) {
    // Requiring isDetached keeps data() from copying a shared buffer and zeroing only that copy
    // while the original stays.
    if (!bytes.isEmpty() && bytes.isDetached())
        mbedtls_platform_zeroize(bytes.data(), size_t(bytes.size()));
}

QByteArray aesKeyUnwrap(const QByteArray& kek, const QByteArray& wrapped) {
    if (kek.size() != 32 || wrapped.size() < 16)
        return {};
    // The schedule is set for decryption because unwrapping inverts the ECB encryptions done by
    // the wrap.
    AesContext aes;
    if (mbedtls_aes_setkey_dec(&aes.ctx, reinterpret_cast<const uchar*>(kek.constData()), 256) != 0)
        return {};
    // n counts 64-bit blocks after the 8-byte integrity block: a 40-byte input gives n = 4 and a
    // 32-byte result.
    const int n = int(wrapped.size() / 8) - 1;  // number of key blocks R1..Rn
    // R holds the n blocks after A and is unwrapped in place to become the result.
    QByteArray r = wrapped.mid(8, 8 * n);
    uchar* blocks = reinterpret_cast<uchar*>(r.data());
    quint64 a = qFromBigEndian<quint64>(wrapped.constData());
    uchar b[16];
    // Six passes run backwards to undo the wrap's steps in reverse; t = n*j + i matches the wrap's
    // step counter, so with n = 4 it runs from 24 down to 1.
    for (int j = 5; j >= 0; --j) {
        for (int i = n; i >= 1; --i) {
            const quint64 t = quint64(n) * quint64(j) + quint64(i);
            // B = (A xor t) || R[i] is decrypted; its high half becomes the new A and its low half
            // replaces R[i].
            qToBigEndian<quint64>(a ^ t, b);
            std::memcpy(b + 8, blocks + 8 * (i - 1), 8);
            mbedtls_aes_crypt_ecb(&aes.ctx, MBEDTLS_AES_DECRYPT, b, b);
            a = qFromBigEndian<quint64>(b);
            std::memcpy(blocks + 8 * (i - 1), b + 8, 8);
        }
    }
    mbedtls_platform_zeroize(b, sizeof b);
    // Only the expected final A shows that key and data match; otherwise the partly unwrapped
    // bytes are wiped rather than returned.
    if (a != kDefaultIv) {
        wipeBytes(r);
        return {};
    }
    return r;
}

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length,
                      const std::function<bool()>& cancelled) {
    if (iterations < 1 || length < 1)
        return {};
    // RFC 8018 by hand, block by block, so that a long derivation can stop between rounds.
    constexpr int kSha1 = 20;
    constexpr int kRoundsBetweenChecks = 4096;
    struct Hmac {
        mbedtls_md_context_t ctx;
        Hmac() { mbedtls_md_init(&ctx); }
        ~Hmac() { mbedtls_md_free(&ctx); }  // zeroes the keyed state
    } hmac;
    // HMAC mode (last argument 1) is keyed once with the password; each hmac_reset below restarts
    // from that key.
    if (mbedtls_md_setup(&hmac.ctx, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) != 0 ||
        mbedtls_md_hmac_starts(&hmac.ctx, reinterpret_cast<const uchar*>(password.constData()),
                               size_t(password.size())) != 0)
        return {};
    QByteArray out(length, '\0');
    uchar u[kSha1], t[kSha1];
    bool ok = true;
    const auto* saltBytes = reinterpret_cast<const uchar*>(salt.constData());
    // Blocks count from 1 and the loop runs ceil(length/20) times: length 32 gives blocks 1 and 2.
    for (quint32 block = 1; ok && qsizetype(block - 1) * kSha1 < length; ++block) {
        uchar index[4];
        qToBigEndian(block, index);
        // U1 is the HMAC of salt followed by the big-endian block index.
        ok = mbedtls_md_hmac_reset(&hmac.ctx) == 0 &&
             mbedtls_md_hmac_update(&hmac.ctx, saltBytes, size_t(salt.size())) == 0 &&
             mbedtls_md_hmac_update(&hmac.ctx, index, sizeof index) == 0 && mbedtls_md_hmac_finish(&hmac.ctx, u) == 0;
        std::memcpy(t, u, kSha1);
        for (int round = 1; ok && round < iterations; ++round) {
            // Cancellation is asked only on rounds that are multiples of 4096; a true answer
            // clears ok, which ends both loops.
            ok = !(round % kRoundsBetweenChecks == 0 && cancelled && cancelled()) &&
                 mbedtls_md_hmac_reset(&hmac.ctx) == 0 && mbedtls_md_hmac_update(&hmac.ctx, u, kSha1) == 0 &&
                 mbedtls_md_hmac_finish(&hmac.ctx, u) == 0;
            for (int i = 0; i < kSha1; ++i)
                t[i] ^= u[i];
        }
        const qsizetype at = qsizetype(block - 1) * kSha1;
        // The last block is cut short: with length 32, block 2 copies 12 of its 20 bytes at offset
        // 20.
        std::memcpy(out.data() + at, t, size_t(std::min<qsizetype>(kSha1, length - at)));
    }
    mbedtls_platform_zeroize(u, sizeof u);
    mbedtls_platform_zeroize(t, sizeof t);
    if (!ok) {
        wipeBytes(out);
        return {};
    }
    return out;
}

struct AesCbcDecryptor::State {
    AesContext aes;
    // mbedtls_aes_crypt_cbc replaces this with the last ciphertext block, which carries the chain
    // into the next call.
    uchar iv[16] = {};
    ~State() { mbedtls_platform_zeroize(iv, sizeof iv); }
};

AesCbcDecryptor::AesCbcDecryptor(const QByteArray& key) : state_(std::make_unique<State>()) {
    valid_ = key.size() == 32 &&
             mbedtls_aes_setkey_dec(&state_->aes.ctx, reinterpret_cast<const uchar*>(key.constData()), 256) == 0;
}

AesCbcDecryptor::~AesCbcDecryptor() = default;

bool AesCbcDecryptor::decrypt(const char* in, qsizetype length, char* out) {
    // CBC needs whole 16-byte blocks; a refused call leaves the chaining value unchanged.
    if (!valid_ || length < 0 || length % 16 != 0)
        return false;
    return mbedtls_aes_crypt_cbc(&state_->aes.ctx, MBEDTLS_AES_DECRYPT, size_t(length), state_->iv,
                                 reinterpret_cast<const uchar*>(in), reinterpret_cast<uchar*>(out)) == 0;
}
