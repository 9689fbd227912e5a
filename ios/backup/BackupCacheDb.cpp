#include "BackupCacheDb.h"

#include "BackupManifest.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>

#include <stdexcept>

BackupCacheDb::BackupCacheDb(const QString& path) : path_(path) {}

BackupCacheDb::~BackupCacheDb() {
    if (db_.inTransaction() && !db_.commitTran())
        qWarning("cache database %s: commit failed", qUtf8Printable(path_));
    db_.close();
}

void BackupCacheDb::open() {
    if (db_.isOpen())
        return;
    if (QFileInfo::exists(path_)) {
        db_.openThrow(path_, Sqlite3DB::ReadWrite);
        // A cache of an earlier version knows no stamps of the backup's
        // files: its copies count as changed once.
        if (!db_.tbInfo(QStringLiteral("manifest")).contains(QStringLiteral("mtime_ns")))
            for (const char* column : {"size", "mtime_ns"})
                db_.executeThrow(Sqlite3Sql(QStringLiteral("alter table manifest add column %1 integer")
                                                .arg(QString::fromLatin1(column))));
    } else {
        create();
    }
    db_.beginTran();
}

void BackupCacheDb::create() {
    QFile script(QStringLiteral(":/res/cache_db.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error(script.errorString().toUtf8().toStdString());
    db_.openThrow(path_, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    QString error;
    if (db_.exec(QString::fromUtf8(script.readAll()), error) != 0) {
        db_.close();
        QFile::remove(path_);
        throw std::runtime_error(error.toUtf8().toStdString());
    }
}

void BackupCacheDb::setLastDate(const QString& hashedName, qint64 time,
                                const std::optional<backupfile::Stamp>& source) {
    try {
        open();
        Sqlite3Sql sql("insert or replace into manifest(file_name,last_date,size,mtime_ns) values(?,?,?,?)");
        sql.addTextParam(hashedName).addInt64Param(time);
        if (source)
            sql.addInt64Param(qint64(source->size)).addInt64Param(source->mtimeNs);
        else
            sql.addNullParam().addNullParam();
        db_.executeThrow(sql);
    } catch (const std::exception& e) {
        qWarning("cache database %s: %s", qUtf8Printable(path_), e.what());
    }
}

bool BackupCacheDb::holdsCopy(const QString& hashedName, qint64 time, const backupfile::Stamp& source) {
    try {
        open();
        Sqlite3Cursor c = db_.queryThrow(
            Sqlite3Sql("select 1 from manifest where file_name=? and last_date=? and size=? and mtime_ns=?")
                .addTextParam(hashedName)
                .addInt64Param(time)
                .addInt64Param(qint64(source.size))
                .addInt64Param(source.mtimeNs));
        return c.moveNext();
    } catch (const std::exception& e) {
        qWarning("cache database %s: %s", qUtf8Printable(path_), e.what());
        return false;
    }
}

void BackupCacheDb::remove(const QString& hashedName) {
    try {
        open();
        db_.executeThrow(Sqlite3Sql("delete from manifest where file_name=?").addTextParam(hashedName));
    } catch (const std::exception& e) {
        qWarning("cache database %s: %s", qUtf8Printable(path_), e.what());
    }
}

BackupCacheDb::CopyResult BackupCacheDb::copyIfChanged(const BackupManifest& manifest, const BackupTreeNode* node,
                                                       const QString& destination) {
    const QString hashed = node->record.hashedName();
    const QString source = manifest.folder().absoluteFilePath(hashed);
    if (!QFileInfo::exists(source))
        return CopyResult::Missing;
    // A copy cut short must never stand under the name of a recorded file;
    // one that a killed run left goes also when the file is unchanged.
    const QString part = destination + QStringLiteral(".part");
    QFile::remove(part);
    const qint64 mtime = node->record.mtime;
    // The record alone may describe a file that is no longer under its name
    // (another program wrote it since): the copy serves only that very file.
    // Taken before the copy: a write during it makes the next run copy again.
    const std::optional<backupfile::Stamp> stamp = backupfile::stampOf(source);
    if (stamp && holdsCopy(hashed, mtime, *stamp) && QFileInfo::exists(destination))
        return CopyResult::Unchanged;
    try {
        manifest.extractFile(node, part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(destination);
    if (!QFile::rename(part, destination)) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("can not overwrite %1.").arg(destination).toUtf8().toStdString());
    }
    // Times are whole seconds: a file stamped in the second of this copy may
    // still change within that second under the same stamp, so its stamp is
    // not kept and the next run copies it again.
    setLastDate(hashed, mtime < QDateTime::currentSecsSinceEpoch() - 1 ? mtime : -1, stamp);
    return CopyResult::Copied;
}
