#pragma once
// The stall mode of a device database: a trigger that works for many minutes
// on every insert into a table, as a device's own triggers may, until the
// statement is interrupted. For tests of Cancel during a merge.
#include <QString>

inline QString slowTriggerSql(const QString& table) {
    return QStringLiteral(
               "CREATE TRIGGER stall_%1 AFTER INSERT ON %1 BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
               "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) SELECT x FROM c); END")
        .arg(table);
}
