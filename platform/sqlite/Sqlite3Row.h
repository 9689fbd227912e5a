#pragma once
#include "Sqlite3Sql.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

// One row, column name to value.
class Sqlite3Row : public QMap<QString, QVariant> {
public:
    using QMap<QString, QVariant>::QMap;
    using QMap<QString, QVariant>::operator[];

    QVariant val(const QString& name) const { return value(name); }
    // The key of the column name in any letter case ("rowid" finds "ROWID"),
    // or name itself when the row has no such column.
    QString keyOf(const QString& name) const;
    // The value of that column; invalid when the row lacks it.
    QVariant column(const QString& name) const { return value(keyOf(name)); }

    // INSERT of every entry but the skipped names (matched without regard to
    // case) into table; identifiers are quoted, values bound.
    Sqlite3Sql insertSql(const QString& table, const QSet<QString>& skipped = {}) const;
};

// "name" with embedded quotes doubled: an identifier safe to put in SQL text.
QString quoteIdentifier(const QString& name);
