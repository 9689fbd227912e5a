#include "Sqlite3DB.h"

#include "SqliteError.h"
#include "Sqlite3Stmt.h"
#include "sqlite_qt.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

int sqlite_qt_version() { return 6; }

Sqlite3DB::Sqlite3DB() = default;

Sqlite3DB::~Sqlite3DB() { close(); }

void Sqlite3DB::openThrow(const QString& path, int flags) {
    close();
    int f = 0;
    if (flags & ReadWrite)
        f |= SQLITE_OPEN_READWRITE;
    else
        f |= SQLITE_OPEN_READONLY;
    if (flags & Create)
        f |= SQLITE_OPEN_CREATE;
    QByteArray name = path.toUtf8();
    if ((flags & Immutable) && !(flags & ReadWrite)) {
        f |= SQLITE_OPEN_URI;
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, f, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QStringLiteral("cannot open database %1: %2")
                                .arg(path, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        throw SqliteError(rc, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    db_ = db;
    path_ = path;
    cache_ = std::make_shared<StmtCache>();
    run("PRAGMA recursive_triggers = OFF");
}

void Sqlite3DB::close() {
    if (!db_)
        return;
    if (depth_ > 0)
        run("ROLLBACK");
    depth_ = 0;
    doomed_ = false;
    cache_.reset();  // finalises idle statements; live cursors finalise theirs later
    sqlite3_close_v2(db_);  // deferred until the last statement is finalised
    db_ = nullptr;
    path_.clear();
}

Sqlite3Cursor Sqlite3DB::queryThrow(const Sqlite3Sql& sql) {
    if (!db_)
        throw SqliteError(-1, QStringLiteral("database is not open: ") + sql.sql());
    sqlite3_stmt* stmt = cache_->take(sql.sql());
    if (!stmt) {
        const QByteArray text = sql.sql().toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw SqliteError(rc, sqliteMessage(db_, rc, sql.sql()));
        }
        if (!stmt)  // only white space or a comment
            throw SqliteError(-1, QStringLiteral("empty statement: ") + sql.sql());
        if (tail && *tail && QByteArray(tail).trimmed() != "" && QByteArray(tail).trimmed() != ";") {
            sqlite3_finalize(stmt);
            throw SqliteError(-1, QStringLiteral("more than one statement: ") + sql.sql());
        }
    }
    auto shared = std::make_shared<Sqlite3Stmt>(db_, stmt, sql, cache_);
    bindParams(stmt, sql);
    return Sqlite3Cursor(shared);
}

void Sqlite3DB::executeThrow(const Sqlite3Sql& sql) {
    Sqlite3Cursor c = queryThrow(sql);
    while (c.moveNext()) {
    }
}

int Sqlite3DB::exec(const QString& sql, QString& error) {
    if (!db_) {
        error = QStringLiteral("database is not open");
        return SQLITE_MISUSE;
    }
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK)
        error = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(msg);
    return rc;
}

bool Sqlite3DB::run(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Sqlite3DB::beginTran() {
    if (!db_)
        return false;
    if (depth_ == 0) {
        if (!run("BEGIN"))
            return false;
        doomed_ = false;
    }
    ++depth_;
    return true;
}

bool Sqlite3DB::commitTran() {
    if (depth_ == 0)
        return false;
    if (--depth_ > 0)
        return !doomed_;
    if (doomed_) {
        run("ROLLBACK");
        doomed_ = false;
        return false;
    }
    if (run("COMMIT"))
        return true;
    if (!sqlite3_get_autocommit(db_))
        run("ROLLBACK");
    return false;
}

bool Sqlite3DB::rollbackTran() {
    if (depth_ == 0)
        return true;
    if (--depth_ == 0) {
        const bool ok = run("ROLLBACK");
        doomed_ = false;
        return ok;
    }
    if (!doomed_) {
        // Undo everything now, and keep a transaction open so that what the
        // outer levels still write is undone with it at the outermost end.
        run("ROLLBACK");
        run("BEGIN");
        doomed_ = true;
    }
    return true;
}

qint64 Sqlite3DB::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int Sqlite3DB::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

QHash<QString, _SqliteCol> Sqlite3DB::tbInfo(const QString& table) {
    QHash<QString, _SqliteCol> cols;
    Sqlite3Cursor c = queryThrow(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (c.moveNext()) {
        _SqliteCol col;
        col.name = c.getText(QStringLiteral("name"));
        col.type = c.getText(QStringLiteral("type"));
        col.notNull = c.getInt(QStringLiteral("notnull")) != 0;
        col.primaryKey = c.getInt(QStringLiteral("pk")) != 0;
        col.hasDefault = !c.isNull(QStringLiteral("dflt_value"));
        cols.insert(col.name, col);
    }
    return cols;
}

bool Sqlite3DB::tableExists(const QString& table) {
    Sqlite3Sql sql("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    sql.addTextParam(table);
    return queryThrow(sql).moveNext();
}
