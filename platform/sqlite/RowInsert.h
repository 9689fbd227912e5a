#pragma once
// One INSERT built column by column. The statement text is kept per table and
// column list (keyed by their names), so a loop of inserts with the same
// columns builds and prepares its text once. Identifiers are quoted; values
// are bound.
#include "Sqlite3DB.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVarLengthArray>

class RowInsert {
public:
    using TextCache = QHash<QByteArray, QString>;

    explicit RowInsert(const QString& table) : table_(table) { values_.reserveParams(kColumns); }

    // column must outlive the insert (a string literal, as a rule). The value
    // binds as Sqlite3Sql::addParam binds it.
    void add(const char* column, const QVariant& value) {
        columns_.append(column);
        values_.addParam(value);
    }
    // Runs the insert on db and returns the new row id; throws on SQL errors.
    qint64 run(Sqlite3DB& db, TextCache& cache) const;

private:
    static constexpr qsizetype kColumns = 64;  // room for a message row without growing
    QString table_;
    QVarLengthArray<const char*, kColumns> columns_;
    Sqlite3Sql values_;  // no text: the parameters only
};
