#pragma once
// The device's newer call store "CallHistory.storedata", a Core Data file:
// calls are rows of ZCALLRECORD (seconds since 2001), and Z_PRIMARYKEY keeps
// the CallRecord entity's number and highest primary key. Calls are matched
// by ZUNIQUE_ID; a call without one gets an id derived from its date,
// address and kind, so merging it twice finds it the second time.
#include "AbsCallsDbCore.h"

class IOS8CallsDbCore : public AbsCallsDbCore {
public:
    IOS8CallsDbCore();
    ~IOS8CallsDbCore() override;

    QList<_CallRecord> loadCalls(IOSCallHistoryDb* owner) override;
    qint64 count(IOSCallHistoryDb* owner) override;
    // owner is not used and may be null. A call's z_pk, when not 0, is the
    // primary key of its new row. Z_PRIMARYKEY is left alone: run
    // updateMaxPrimaryKey after the merges.
    qint64 mergeCalls(IOSCallHistoryDb* owner, const _CallRecord* call) override;

    // CallRecord's Z_MAX becomes the highest Z_PK of ZCALLRECORD.
    void updateMaxPrimaryKey();
    // Empties ZCALLRECORD, before its rows are written again in a new order.
    // Only inside a transaction (throws otherwise), so that a rewrite that
    // fails never leaves the store without its calls.
    void deleteAllCalls();

    // Every row of ZCALLRECORD or Z_PRIMARYKEY, column names as the store
    // spells them ("ZDATE", "Z_PK"); any other table throws.
    QList<Sqlite3Row> selectAll(const QString& table);

    int callRecordEntity() const { return callRecordEntity_; }
    // The unique id a call is stored under: its own, else the derived one
    // (the MD5 of its duplicate key, upper-case hex grouped 8-4-4-4-12).
    static QString uniqueIdOf(const _CallRecord& call);

protected:
    // Throws when Z_PRIMARYKEY has no CallRecord entity.
    void readSchema() override;
    Digests readMergeDigests() override;

private:
    int callRecordEntity_ = 0;
};
