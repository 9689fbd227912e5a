#include "Sqlite3Stmt.h"

#include "SqliteError.h"

#include <sqlite3.h>

namespace {
constexpr int kMaxIdleStatements = 64;
}

QString sqliteMessage(sqlite3* db, int code, const QString& sql) {
    QString msg = QStringLiteral("SQLite error %1 (%2): %3")
                      .arg(code)
                      .arg(QString::fromUtf8(sqlite3_errstr(code)),
                           db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
    if (!sql.isEmpty())
        msg += QStringLiteral(" [in: %1]").arg(sql.left(500));
    return msg;
}

void bindParams(sqlite3_stmt* stmt, const Sqlite3Sql& sql) {
    const QList<QVariant>& params = sql.params();
    if (params.size() != sqlite3_bind_parameter_count(stmt))
        throw SqliteError(SQLITE_RANGE, QStringLiteral("statement takes %1 parameters, %2 given [in: %3]")
                                            .arg(sqlite3_bind_parameter_count(stmt))
                                            .arg(params.size())
                                            .arg(sql.sql()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (!v.isValid()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
                rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
                break;
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw SqliteError(rc, sqliteMessage(sqlite3_db_handle(stmt), rc, sql.sql()));
    }
}

Sqlite3Stmt::Sqlite3Stmt(sqlite3* db, sqlite3_stmt* stmt, Sqlite3Sql sql, std::weak_ptr<StmtCache> cache)
    : db_(db), stmt_(stmt), sql_(std::move(sql)), cache_(std::move(cache)) {}

void Sqlite3Stmt::readNames() const {
    if (named_)
        return;
    named_ = true;
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        names_ << name;
        if (!index_.contains(name.toLower()))
            index_.insert(name.toLower(), i);
    }
}

const QStringList& Sqlite3Stmt::columnNames() const {
    readNames();
    return names_;
}

Sqlite3Stmt::~Sqlite3Stmt() {
    if (auto cache = cache_.lock())
        cache->put(sql_.sql(), stmt_);
    else
        sqlite3_finalize(stmt_);
}

bool Sqlite3Stmt::step() {
    if (done_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    done_ = true;
    if (rc != SQLITE_DONE) {
        const QString msg = sqliteMessage(db_, rc, sql_.sql());
        sqlite3_reset(stmt_);
        throw SqliteError(rc, msg);
    }
    return false;
}

int Sqlite3Stmt::columnIndex(const QString& name) const {
    readNames();
    return index_.value(name.toLower(), -1);
}

StmtCache::~StmtCache() {
    for (sqlite3_stmt* s : std::as_const(idle_))
        sqlite3_finalize(s);
}

sqlite3_stmt* StmtCache::take(const QString& sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end())
        return nullptr;
    sqlite3_stmt* s = it.value();
    idle_.erase(it);
    return s;
}

void StmtCache::put(const QString& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (idle_.size() >= kMaxIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    idle_.insert(sql, stmt);
}
