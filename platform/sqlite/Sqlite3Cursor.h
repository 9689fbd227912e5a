#pragma once
#include "Sqlite3Row.h"

#include <QByteArray>
#include <QString>

#include <memory>

class Sqlite3Stmt;

// The rows of one query. A copyable value: copies share one statement and one
// position. NULL reads as 0 or empty. Unknown column names throw SqliteError.
class Sqlite3Cursor {
public:
    Sqlite3Cursor() = default;
    explicit Sqlite3Cursor(std::shared_ptr<Sqlite3Stmt> stmt);

    bool moveNext();  // false after the last row

    int getInt(int column) const;
    int getInt(const QString& name) const;
    qint64 getInt64(int column) const;
    qint64 getInt64(const QString& name) const;
    double getDouble(const QString& name) const;
    QString getText(int column) const;
    QString getText(const QString& name) const;
    QByteArray getBlob(int column) const;
    QByteArray getBlob(const QString& name) const;
    bool isNull(const QString& name) const;
    // Whether the result has a column of that name (any case).
    bool hasColumn(const QString& name) const;
    QVariant value(int column) const;  // qint64, double, QString, QByteArray or invalid for NULL
    Sqlite3Row getRow() const;

    // Rows of the whole result, counted by a second statement; the position is unchanged.
    qint64 count() const;
    int columnCount() const;

private:
    int column(const QString& name) const;
    void requireRow() const;

    std::shared_ptr<Sqlite3Stmt> stmt_;
};
