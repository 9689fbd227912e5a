#include "Sqlite3Row.h"

#include <QStringList>

QString quoteIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Sqlite3Row::keyOf(const QString& name) const {
    if (contains(name))
        return name;
    for (auto it = constBegin(); it != constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return name;
}

Sqlite3Sql Sqlite3Row::insertSql(const QString& table, const QSet<QString>& skipped) const {
    QSet<QString> skip;
    for (const QString& s : skipped)
        skip.insert(s.toLower());
    QStringList cols;
    QStringList marks;
    Sqlite3Sql sql;
    for (auto it = constBegin(); it != constEnd(); ++it) {
        if (skip.contains(it.key().toLower()))
            continue;
        cols << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        sql.addParam(it.value());
    }
    if (cols.isEmpty())
        return Sqlite3Sql(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)));
    Sqlite3Sql out(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoteIdentifier(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariant& v : sql.params())
        out.addParam(v);
    return out;
}
