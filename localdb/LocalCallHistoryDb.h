#pragma once
#include "AbsLocalDb.h"
#include "ICallHistoryDb.h"

#include "platform/sqlite/SqliteCol.h"

#include <QHash>
#include <QList>
#include <QString>

// The call history file "calls.db": table call, one row per call, unique by
// the duplicate key _CallRecord::hash. The schema script makes seven columns;
// every open adds the thirteen later ones that are missing, in order, with
// their defaults. Dates are whole Unix seconds (64-bit), NULL for none.
// Used by one thread at a time; failures throw std::exception, except count().
class LocalCallHistoryDb : public AbsLocalDb, public ICallHistoryDb {
public:
    explicit LocalCallHistoryDb(const QString& path);
    ~LocalCallHistoryDb() override;

    void open() override;
    // Every call, newest first; a stored kind other than 4, 5 or 8 reads as 0.
    QList<_CallRecord> load() override;
    qint64 count() noexcept;
    // The id of the call, stored unless a call with the same key is there.
    qint64 insertCall(const _CallRecord& call);
    // An id without a row changes nothing.
    void deleteCall(qint64 id);

private:
    QHash<QString, _SqliteCol> columns;  // columns of table call at the last open, before the upgrade
};
