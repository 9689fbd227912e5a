#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Statement text with its parameters; each add*Param binds the next "?" in
// call order. A copyable value: nothing is prepared until a database runs it.
class Sqlite3Sql {
public:
    Sqlite3Sql() = default;
    Sqlite3Sql(const char* sql) : sql_(QString::fromUtf8(sql)) {}  // NOLINT: implicit by design
    Sqlite3Sql(const QString& sql) : sql_(sql) {}                   // NOLINT

    Sqlite3Sql& appendSql(const QString& sql);
    Sqlite3Sql& addIntParam(int v);
    Sqlite3Sql& addInt64Param(qint64 v);
    Sqlite3Sql& addDoubleParam(double v);
    // Always binds text: a null QString binds the empty text, never NULL.
    Sqlite3Sql& addTextParam(const QString& v);
    // Always binds a blob: an empty array binds a zero-length blob, never NULL.
    Sqlite3Sql& addBlobParam(const QByteArray& v);
    Sqlite3Sql& addNullParam();
    // Binds by the variant's type: integers, doubles, text, bytes; invalid or null is NULL.
    Sqlite3Sql& addParam(const QVariant& v);
    // Room for n parameters, for a statement that takes many.
    void reserveParams(qsizetype n) { params_.reserve(n); }

    const QString& sql() const { return sql_; }
    const QList<QVariant>& params() const { return params_; }

private:
    QString sql_;
    QList<QVariant> params_;  // QMetaType::Int, LongLong, Double, QString, QByteArray, or invalid for NULL
};
