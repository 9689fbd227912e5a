#pragma once
// One entry of the merged order in which the device's messages and the chosen
// ones are written into a new message database, and that order.
#include <QList>
#include <QString>

struct _MsgMessage;

struct RestoreMergeItem {
    qint64 sourceRowid = 0;  // device row: its ROWID; chosen message: its row id in its own database
    qint32 date = 0;         // seconds since 2001
    QString guid;                             // device message: its guid
    const _MsgMessage* message = nullptr;     // chosen message, not owned
    bool fromDevice = false;
    bool salvaged = false;
};

// Strict weak ordering: by date; on equal dates the device's message first,
// then by source row id, then live before salvaged.
bool restoreMergeLessThan(const RestoreMergeItem& a, const RestoreMergeItem& b);

// The merged message order (sortInStoredOrder): by restoreMergeLessThan,
// except that two items of the same origin with source row ids above 0,
// neither salvaged, 20 row ids and 120 seconds apart or less keep their
// row-id order. Row ids of the device and of the chosen messages come from
// different databases and are never compared by that rule. Deterministic:
// the result does not depend on the input order.
void sortRestoreMerge(QList<RestoreMergeItem>& items);
