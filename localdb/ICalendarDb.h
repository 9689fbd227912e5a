#pragma once
#include "core/Calendar.h"

#include <QList>

// Read interface of one data kind, implemented by the local database of the
// kind and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class ICalendarDb {
public:
    virtual ~ICalendarDb() = default;
    // the calendars with their events and reminders. Throws std::exception on failure.
    virtual QList<_Calendar> load() = 0;
};
