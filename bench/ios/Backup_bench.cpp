// Backup formats: a 200k-record file index read, sorted and written; file
// decryption as extraction streams it (8 KiB pieces through one running CBC
// context) beside mbed TLS's raw AES-256-CBC over the same 1 GiB; and a whole
// encrypted file extracted to disk.
// Goals: the index at least 50k records/s (measured 94k/s), decryption
// within 1.2x of the raw AES (1.0x), extraction at least 300 MB/s (574 MB/s).
#include "ios/backup/BackupManifest.h"
#include "ios/backup/backupcrypto.h"
#include "ios/backup/mbdb.h"
#include "tools/ios/BackupFixture.h"

#include <mbedtls/aes.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kChunk = 64 << 20;  // 64 MiB, passed 16 times: 1 GiB
// SetBytesProcessed in both AES benchmarks counts kChunk times kPasses per iteration.
constexpr int kPasses = 16;

// The fixed seed 7 gives the same bytes on every call. fillRange writes n / 4 words, so any
// trailing n % 4 bytes would stay zero. Every size used here (32 and 64 MiB) is a multiple of 4.
QByteArray randomBytes(qsizetype n) {
    QByteArray b(n, '\0');
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// Writes state.range(0) records once, then each iteration reads the file and writes it back over
// itself. Each pass's output is therefore the next pass's input.
void BM_MbdbReadSortWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Manifest.mbdb"));
    QList<MbdbRecord> records;
    for (int i = 0; i < state.range(0); ++i) {
        MbdbRecord r;
        // Every tenth record (i % 10 == 0) is in HomeDomain and the rest in MediaDomain. The
        // folder number changes every 1000 records; for example, i = 2500 gives
        // Media/DCIM/102APPLE/IMG_2500.JPG.
        r.domain = MbdbString::fromText(i % 10 ? QStringLiteral("MediaDomain") : QStringLiteral("HomeDomain"));
        r.path = MbdbString::fromText(QStringLiteral("Media/DCIM/%1APPLE/IMG_%2.JPG").arg(100 + i / 1000).arg(i));
        // The hash (20 bytes) and key (44 bytes) are filled with the low byte of i, so
        // neighbouring records differ.
        r.dataHash.setBytes(QByteArray(20, char(i)));
        r.encryptionKey.setBytes(QByteArray(44, char(i)));
        r.mode = kMbdbFileMode;
        r.inodeLow = quint32(i);
        r.size = quint64(i) * 1000;
        records.append(r);
    }
    writeMbdb(records, path);
    for (auto _ : state) {
        const MbdbIndex index = readMbdb(path);
        writeMbdb(index.values(), path);  // sorts
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MbdbReadSortWrite)->Arg(200000)->Unit(benchmark::kMillisecond);

// A new decryptor per iteration starts every 1 GiB from a fresh context. Each pass feeds 64 MiB /
// 8192 = 8192 pieces, 131,072 per iteration, all through the same context, so the chain carries
// across calls and passes.
void BM_DecryptStream1GiB(benchmark::State& state) {
    const QByteArray key = randomBytes(32), cipher = randomBytes(kChunk);
    QByteArray plain(kChunk, '\0');
    for (auto _ : state) {
        AesCbcDecryptor aes(key);
        for (int pass = 0; pass < kPasses; ++pass)
            for (qsizetype at = 0; at < kChunk; at += 8192)
                aes.decrypt(cipher.constData() + at, 8192, plain.data() + at);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * kChunk * kPasses);
}
BENCHMARK(BM_DecryptStream1GiB)->Unit(benchmark::kMillisecond);

// One call per pass over the whole 64 MiB, which is a multiple of the 16-byte AES block.
// mbedtls_aes_crypt_cbc updates iv in place, so the passes chain just as the streaming decryptor's
// do.
void BM_RawAesCbc1GiB(benchmark::State& state) {
    const QByteArray key = randomBytes(32), cipher = randomBytes(kChunk);
    QByteArray plain(kChunk, '\0');
    for (auto _ : state) {
        mbedtls_aes_context aes;
        mbedtls_aes_init(&aes);
        // The 32 random bytes form the 256-bit decryption key.
        mbedtls_aes_setkey_dec(&aes, reinterpret_cast<const uchar*>(key.constData()), 256);
        uchar iv[16] = {};
        for (int pass = 0; pass < kPasses; ++pass)
            mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, size_t(kChunk), iv,
                                  reinterpret_cast<const uchar*>(cipher.constData()), reinterpret_cast<uchar*>(plain.data()));
        mbedtls_aes_free(&aes);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * kChunk * kPasses);
}
BENCHMARK(BM_RawAesCbc1GiB)->Unit(benchmark::kMillisecond);

void BM_ExtractEncryptedFile(benchmark::State& state) {
    QTemporaryDir dir, out;
    {
        // The fixture lives in its own scope so it is destroyed before the manifest reads the
        // folder it wrote.
        BackupFixture fx;
        fx.setPassword(QStringLiteral("pw"));
        fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("big"), randomBytes(state.range(0)));
        fx.write(dir.path());
    }
    // Reading the plist, unlocking with the same password and loading the manifest all happen
    // before the timed loop. Each iteration extracts the same first file over the same output
    // path.
    BackupManifest m(dir.path());
    m.readManifestPlist();
    m.unlock(QStringLiteral("pw"));
    m.load();
    for (auto _ : state)
        m.extractFile(m.root()->children.first(), out.filePath(QStringLiteral("big")));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 64 << 20 = 64 MiB of random bytes as the extracted file's size.
BENCHMARK(BM_ExtractEncryptedFile)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
