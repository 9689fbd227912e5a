#pragma once
// The device's older call database "call_history.db" (table call, Unix
// seconds). Its flags column changed meaning between device versions; the
// regime is fixed when the file is opened, from whether table call has an
// "answered" column and from the client version of _SqliteDatabaseProperties.
#include "AbsCallsDbCore.h"
#include "platform/sqlite/SqliteCol.h"

#include <QHash>

class IOS5CallsDbCore : public AbsCallsDbCore {
public:
    IOS5CallsDbCore();
    ~IOS5CallsDbCore() override;

    QList<_CallRecord> loadCalls(IOSCallHistoryDb* owner) override;
    qint64 count(IOSCallHistoryDb* owner) override;
    // The same call is a stored row with the same second and address; a new
    // row gets the owner's contact id of the number (-1 without an owner or a match).
    qint64 mergeCalls(IOSCallHistoryDb* owner, const _CallRecord* call) override;

    // The system's call kind (4 incoming, 5 outgoing, 8 missed, 0 other) of
    // the stored flags, and back; answered is written only where the table has it.
    int callType(int flags, int answered) const;
    int callFlags(int kind, int* answered) const;

    int clientVersion() const { return clientVersion_; }

protected:
    void readSchema() override;
    Digests readMergeDigests() override;

private:
    bool hasColumn(const char* name) const { return columns.contains(QString::fromLatin1(name)); }
    bool answeredColumn() const { return hasAnswered; }

    QHash<QString, _SqliteCol> columns;
    int clientVersion_ = 0;
    // Columns that only some versions of the file have, looked up once.
    bool hasAnswered = false, hasRead = false, hasAssisted = false, hasOriginalAddress = false,
         hasFaceTimeData = false;
};
