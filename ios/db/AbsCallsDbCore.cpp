#include "AbsCallsDbCore.h"

#include "devicedb.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

quint64 fnv1a(const char* bytes, qsizetype size) {
    quint64 h = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= quint8(bytes[i]);
        h *= 1099511628211ull;
    }
    return h;
}

void keyDigestFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_int64(ctx, sqlite3_int64(fnv1a(text, sqlite3_value_bytes(argv[0]))));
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

void AbsCallsDbCore::openWith(const QString& path, bool writable) {
    if (isOpen())
        return;
    if (writable)
        openThrow(path, Sqlite3DB::ReadWrite);
    else
        devicedb::openForReading(*this, path);
    writable_ = writable;
    keysValid_ = false;
    sqlite3_rollback_hook(handle(), &AbsCallsDbCore::onRollback, this);
    sqlite3_create_function_v2(handle(), "key_digest", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               keyDigestFunction, nullptr, nullptr, nullptr);
    try {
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

void AbsCallsDbCore::onRollback(void* self) { static_cast<AbsCallsDbCore*>(self)->keysValid_ = false; }

void AbsCallsDbCore::checkWritable() const {
    if (!isOpen() || !writable_)
        throw std::runtime_error(
            QStringLiteral("the call database %1 is not open for writing").arg(path()).toUtf8().toStdString());
}

QList<qint64> AbsCallsDbCore::storedUnder(quint64 digest) {
    if (!keysValid_ || sqlite3_total_changes64(handle()) != keysChanges_) {
        keys_ = readMergeDigests();
        keysChanges_ = sqlite3_total_changes64(handle());
        keysValid_ = true;
    }
    return keys_.values(digest);
}

qint64 AbsCallsDbCore::insertCall(const RowInsert& insert, quint64 digest) {
    const qint64 before = sqlite3_total_changes64(handle());
    const qint64 rowId = insert.run(*this, insertTexts_);
    const qint64 after = sqlite3_total_changes64(handle());
    // A trigger of the device's schema that changed other rows makes the digests stale.
    if (keysValid_ && before == keysChanges_ && after == before + 1) {
        keys_.insert(digest, rowId);
        keysChanges_ = after;
    } else {
        keysValid_ = false;
    }
    return rowId;
}
