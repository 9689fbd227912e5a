#include "RowInsert.h"

#include "Sqlite3Row.h"

#include <QStringList>

qint64 RowInsert::run(Sqlite3DB& db, TextCache& cache) const {
    QByteArray key = table_.toUtf8();
    key.reserve(key.size() + columns_.size() * 24);
    for (const char* c : columns_) {
        key.append('\0');
        key.append(c);
    }
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        QStringList names;
        QStringList marks;
        for (const char* c : columns_) {
            names << quoteIdentifier(QString::fromLatin1(c));
            marks << QStringLiteral("?");
        }
        const QString text = columns_.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table_))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdentifier(table_), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        it = cache.insert(key, text);
    }
    Sqlite3Sql sql(values_);
    sql.appendSql(*it);
    db.executeThrow(sql);
    return db.lastInsertId();
}
