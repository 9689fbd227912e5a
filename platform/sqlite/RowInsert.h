#pragma once
// One INSERT built column by column. The statement text is kept per table and
// column list (keyed by their names), so a loop of inserts with the same
// columns builds and prepares its text once. Identifiers are quoted; values
// are bound.
#include "Sqlite3DB.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVarLengthArray>

class RowInsert {
public:
    using TextCache = QHash<QByteArray, QString>;

    explicit RowInsert(const QString& table) : table_(table) {}

    // column must outlive the insert (a string literal, as a rule).
    void add(const char* column, const QVariant& value) {
        columns_.append(column);
        values_.append(value);
    }
    // Runs the insert on db and returns the new row id; throws on SQL errors.
    qint64 run(Sqlite3DB& db, TextCache& cache) const;

private:
    QString table_;
    QVarLengthArray<const char*, 64> columns_;
    QList<QVariant> values_;
};
