#pragma once
#include "core/Contact.h"

#include <QList>

// Read interface of one data kind, implemented by the local database of the
// kind and by the device's own database reader. Pages hold it through a
// QSharedPointer; deleting through it deletes the whole object.
class IContactsDb {
public:
    virtual ~IContactsDb() = default;
    // every contact with all its entity rows. Throws std::exception on failure.
    virtual QList<pim::_Contact> load() = 0;
};
