/*
 * Opens a call database in either mode and keeps a cache of merge-key digests for it, which
 * subclasses fill through readMergeDigests and query through findStored. The cache counts as
 * current only while the connection's change count equals the count it was read at and no rollback
 * has happened; insertCall moves both forward together.
 */
#include "AbsCallsDbCore.h"

#include "devicedb.h"

#include <stdexcept>

namespace {

// 64-bit FNV-1a: starting from the offset basis, each byte is XORed in and the hash multiplied by
// the FNV prime.
quint64 fnv1a(const char* bytes, qsizetype size) {
    quint64 h = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= quint8(bytes[i]);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

AbsCallsDbCore::AbsCallsDbCore() : countryLib(QString()) {}

AbsCallsDbCore::~AbsCallsDbCore() {
    close();  // while the rollback hook's object is still whole
}

void AbsCallsDbCore::open(const QString& path) { openWith(path, true); }

void AbsCallsDbCore::openReadOnly(const QString& path) { openWith(path, false); }

void AbsCallsDbCore::open() {
    if (!isOpen())
        throw std::runtime_error("the call database is not open");
}

// An open connection is left as it is, even when the other mode is asked for.
void AbsCallsDbCore::openWith(const QString& path, bool writable) {
    if (isOpen())
        return;
    if (writable)
        openThrow(path, Sqlite3DB::ReadWrite);
    else
        devicedb::openForReading(*this, path);
    writable_ = writable;
    keysValid_ = false;
    try {
        // A rollback can undo inserts that the cache already holds, so it forces a reread.
        setRollbackHook([this] { keysValid_ = false; });
        registerFunction(
            "key_digest", 1,
            [](const QVariantList& args) -> QVariant {
                if (args[0].typeId() != QMetaType::QString)
                    return {};
                // The unsigned digest travels as a signed 64-bit SQL integer; readMergeDigests
                // casts it back, so the bits equal keyDigest's.
                return qint64(keyDigest(args[0].toString()));
            },
            true);
        readSchema();
    } catch (...) {
        close();
        throw;
    }
}

quint64 AbsCallsDbCore::keyDigest(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    return fnv1a(utf8.constData(), utf8.size());
}

void AbsCallsDbCore::checkWritable() const {
    if (!isOpen() || !writable_)
        throw std::runtime_error(
            QStringLiteral("the call database %1 is not open for writing").arg(path()).toUtf8().toStdString());
}

QList<qint64> AbsCallsDbCore::storedUnder(quint64 digest) {
    // The cache is reread after a rollback, or after any change that insertCall did not count has
    // moved the connection's change count away from keysChanges_.
    if (!keysValid_ || totalChanges() != keysChanges_) {
        keys_ = readMergeDigests();
        keysChanges_ = totalChanges();
        keysValid_ = true;
    }
    return keys_.values(digest);
}

qint64 AbsCallsDbCore::insertCall(const RowInsert& insert, quint64 digest) {
    const qint64 before = totalChanges();
    const qint64 rowId = insert.run(*this, insertTexts_);
    const qint64 after = totalChanges();
    // A trigger of the device's schema that changed other rows makes the digests stale.
    if (keysValid_ && before == keysChanges_ && after == before + 1) {
        keys_.insert(digest, rowId);
        keysChanges_ = after;
    } else {
        keysValid_ = false;
    }
    return rowId;
}
