#include "AbsLocalDb.h"

#include "platform/sqlite/TransactionGuard.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toUtf8().toStdString()); }

QString readScript(const QString& resource) {
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        fail(f.errorString());
    QByteArray bytes = f.readAll();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

}  // namespace

AbsLocalDb::AbsLocalDb(const QString& path) : path(path) {}

AbsLocalDb::~AbsLocalDb() = default;

void AbsLocalDb::beginTransaction() {
    ensureOpen();
    db.beginTransaction();
}

void AbsLocalDb::deleteDatabase() {
    db.close();
    QFile f(path);
    if (f.exists() && !f.remove())
        fail(f.errorString());
}

void AbsLocalDb::runSchema(const QString& schemaResource) {
    const QString script = readScript(schemaResource);
    TransactionGuard tx(db);
    QString error;
    if (db.exec(script, error) != 0)
        fail(error);
    tx.commit();
}

void AbsLocalDb::openOrCreate(const QString& schemaResource, const std::function<void()>& upgrade) {
    openOrCreateFile(schemaResource);
    if (!upgrade)
        return;
    try {
        upgrade();
    } catch (...) {
        db.close();
        throw;
    }
}

void AbsLocalDb::openOrCreateFile(const QString& schemaResource) {
    if (QFileInfo::exists(path)) {
        db.openThrow(path, Sqlite3DB::ReadWrite);
        try {
            if (db.queryThrow("select 1 from sqlite_master limit 1").moveNext())
                return;
            runSchema(schemaResource);
        } catch (...) {
            db.close();
            throw;
        }
        return;
    }
    // Build the new file beside its final place, then move it in without
    // replacing a file that another connection created meanwhile.
    const QFileInfo target(path);
    QString tempPath;
    {
        QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            fail(QStringLiteral("cannot create %1: %2").arg(path, tmp.errorString()));
        tempPath = tmp.fileName();
    }
    try {
        db.openThrow(tempPath, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        runSchema(schemaResource);
        db.close();
    } catch (...) {
        db.close();
        QFile::remove(tempPath);
        QFile::remove(tempPath + QStringLiteral("-journal"));
        throw;
    }
    if (!QFile::rename(tempPath, path)) {
        QFile::remove(tempPath);
        if (!QFileInfo::exists(path))
            fail(QStringLiteral("cannot create %1").arg(path));
    }
    db.openThrow(path, Sqlite3DB::ReadWrite);
}

qint64 AbsLocalDb::countRows(const char* sql) noexcept {
    try {
        ensureOpen();
        Sqlite3Cursor c = db.queryThrow(sql);
        return c.moveNext() ? c.getInt64(0) : 0;
    } catch (const std::exception& e) {
        qWarning() << "count failed on" << path << ":" << e.what();
        return 0;
    }
}
