#pragma once
#include "core/CallRecord.h"

#include <QList>

// Read interface of one data kind, implemented by the local database of the
// kind and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class ICallHistoryDb {
public:
    virtual ~ICallHistoryDb() = default;
    // every call, newest first. Throws std::exception on failure.
    virtual QList<_CallRecord> load() = 0;
};
