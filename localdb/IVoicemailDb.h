#pragma once
#include "core/Voicemail.h"

#include <QList>

// Read interface of voicemail; the device backup's reader is the only
// implementation. Pages hold it through a QSharedPointer; deleting through it
// deletes the whole object.
class IVoicemailDb {
public:
    virtual ~IVoicemailDb() = default;
    // every voicemail in the database's order. Throws std::exception on failure.
    virtual QList<_Voicemail> load() = 0;
};
