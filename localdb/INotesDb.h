#pragma once
#include "core/Note.h"

#include <QList>

// Read interface of one data kind, implemented by the local database of the
// kind and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class INotesDb {
public:
    virtual ~INotesDb() = default;
    // every note, newest modification first. Throws std::exception on failure.
    virtual QList<_Note> load() = 0;
};
