#include "Sqlite3Cursor.h"

#include "SqliteError.h"
#include "Sqlite3Stmt.h"

#include <sqlite3.h>

Sqlite3Cursor::Sqlite3Cursor(std::shared_ptr<Sqlite3Stmt> stmt) : stmt_(std::move(stmt)) {}

bool Sqlite3Cursor::moveNext() { return stmt_ && stmt_->step(); }

void Sqlite3Cursor::requireRow() const {
    if (!stmt_ || !stmt_->hasRow())
        throw SqliteError(-1, QStringLiteral("cursor is not on a row"));
}

int Sqlite3Cursor::column(const QString& name) const {
    requireRow();
    const int i = stmt_->columnIndex(name);
    if (i < 0)
        throw SqliteError(-1, QStringLiteral("no column %1 [in: %2]").arg(name, stmt_->sql().sql()));
    return i;
}

bool Sqlite3Cursor::hasColumn(const QString& name) const { return stmt_ && stmt_->columnIndex(name) >= 0; }

int Sqlite3Cursor::columnCount() const { return stmt_ ? int(stmt_->columnNames().size()) : 0; }

int Sqlite3Cursor::getInt(int c) const {
    requireRow();
    return sqlite3_column_int(stmt_->stmt(), c);
}
int Sqlite3Cursor::getInt(const QString& name) const { return getInt(column(name)); }

qint64 Sqlite3Cursor::getInt64(int c) const {
    requireRow();
    return sqlite3_column_int64(stmt_->stmt(), c);
}
qint64 Sqlite3Cursor::getInt64(const QString& name) const { return getInt64(column(name)); }

double Sqlite3Cursor::getDouble(const QString& name) const {
    const int c = column(name);
    return sqlite3_column_double(stmt_->stmt(), c);
}

QString Sqlite3Cursor::getText(int c) const {
    requireRow();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_->stmt(), c));
    const int n = sqlite3_column_bytes(stmt_->stmt(), c);
    return p ? QString::fromUtf8(p, n) : QString();
}
QString Sqlite3Cursor::getText(const QString& name) const { return getText(column(name)); }

QByteArray Sqlite3Cursor::getBlob(int c) const {
    requireRow();
    const void* p = sqlite3_column_blob(stmt_->stmt(), c);
    const int n = sqlite3_column_bytes(stmt_->stmt(), c);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}
QByteArray Sqlite3Cursor::getBlob(const QString& name) const { return getBlob(column(name)); }

bool Sqlite3Cursor::isNull(const QString& name) const {
    const int c = column(name);
    return sqlite3_column_type(stmt_->stmt(), c) == SQLITE_NULL;
}

QVariant Sqlite3Cursor::value(int c) const {
    requireRow();
    switch (sqlite3_column_type(stmt_->stmt(), c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_->stmt(), c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_->stmt(), c));
    case SQLITE_TEXT:
        return QVariant(getText(c));
    case SQLITE_BLOB:
        return QVariant(getBlob(c));
    default:
        return QVariant();
    }
}

Sqlite3Row Sqlite3Cursor::getRow() const {
    requireRow();
    Sqlite3Row row;
    const QStringList& names = stmt_->columnNames();
    for (int i = 0; i < names.size(); ++i)
        row.insert(names[i], value(i));
    return row;
}

qint64 Sqlite3Cursor::count() const {
    if (!stmt_)
        return 0;
    QString inner = stmt_->sql().sql().trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    Sqlite3Sql sql(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(inner));
    for (const QVariant& v : stmt_->sql().params())
        sql.addParam(v);
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.sql().toUtf8();
    int rc = sqlite3_prepare_v2(stmt_->db(), text.constData(), int(text.size()), &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        throw SqliteError(rc, sqliteMessage(stmt_->db(), rc, sql.sql()));
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(s, sqlite3_finalize);
    bindParams(s, sql);
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW)
        throw SqliteError(rc, sqliteMessage(stmt_->db(), rc, sql.sql()));
    return sqlite3_column_int64(s, 0);
}
