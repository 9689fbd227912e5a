#include "backupcrypto.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/platform_util.h>

#include <QtEndian>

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
    if (!bytes.isEmpty() && bytes.isDetached())
        mbedtls_platform_zeroize(bytes.data(), size_t(bytes.size()));
}

QByteArray aesKeyUnwrap(const QByteArray& kek, const QByteArray& wrapped) {
    if (kek.size() != 32 || wrapped.size() < 16)
        return {};
    AesContext aes;
    if (mbedtls_aes_setkey_dec(&aes.ctx, reinterpret_cast<const uchar*>(kek.constData()), 256) != 0)
        return {};
    const int n = int(wrapped.size() / 8) - 1;  // number of key blocks R1..Rn
    QByteArray r = wrapped.mid(8, 8 * n);
    uchar* blocks = reinterpret_cast<uchar*>(r.data());
    quint64 a = qFromBigEndian<quint64>(wrapped.constData());
    uchar b[16];
    for (int j = 5; j >= 0; --j) {
        for (int i = n; i >= 1; --i) {
            const quint64 t = quint64(n) * quint64(j) + quint64(i);
            qToBigEndian<quint64>(a ^ t, b);
            std::memcpy(b + 8, blocks + 8 * (i - 1), 8);
            mbedtls_aes_crypt_ecb(&aes.ctx, MBEDTLS_AES_DECRYPT, b, b);
            a = qFromBigEndian<quint64>(b);
            std::memcpy(blocks + 8 * (i - 1), b + 8, 8);
        }
    }
    mbedtls_platform_zeroize(b, sizeof b);
    if (a != kDefaultIv) {
        wipeBytes(r);
        return {};
    }
    return r;
}

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    if (iterations < 1 || length < 1)
        return {};
    mbedtls_md_context_t md;
    mbedtls_md_init(&md);
    QByteArray out(length, '\0');
    const bool ok =
        mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) == 0 &&
        mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const uchar*>(password.constData()), size_t(password.size()),
                                  reinterpret_cast<const uchar*>(salt.constData()), size_t(salt.size()),
                                  unsigned(iterations), uint32_t(length), reinterpret_cast<uchar*>(out.data())) == 0;
    mbedtls_md_free(&md);
    if (!ok) {
        wipeBytes(out);
        return {};
    }
    return out;
}

struct AesCbcDecryptor::State {
    AesContext aes;
    uchar iv[16] = {};
    ~State() { mbedtls_platform_zeroize(iv, sizeof iv); }
};

AesCbcDecryptor::AesCbcDecryptor(const QByteArray& key) : state_(std::make_unique<State>()) {
    valid_ = key.size() == 32 &&
             mbedtls_aes_setkey_dec(&state_->aes.ctx, reinterpret_cast<const uchar*>(key.constData()), 256) == 0;
}

AesCbcDecryptor::~AesCbcDecryptor() = default;

bool AesCbcDecryptor::decrypt(const char* in, qsizetype length, char* out) {
    if (!valid_ || length < 0 || length % 16 != 0)
        return false;
    return mbedtls_aes_crypt_cbc(&state_->aes.ctx, MBEDTLS_AES_DECRYPT, size_t(length), state_->iv,
                                 reinterpret_cast<const uchar*>(in), reinterpret_cast<uchar*>(out)) == 0;
}
