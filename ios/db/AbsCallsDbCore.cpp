#include "AbsCallsDbCore.h"

#include "devicedb.h"

#include <sqlite3.h>

#include <stdexcept>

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
    try {
        readSchema();
    } catch (...) {
        close();
        throw;
    }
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
