#pragma once
#include "core/Recording.h"

#include <QList>

// Read interface of voice recordings; the device's reader is the only
// implementation. Pages hold it through a QSharedPointer; deleting through it
// deletes the whole object.
class IRecordingDb {
public:
    virtual ~IRecordingDb() = default;
    // every recording, newest first. Throws std::exception on failure.
    virtual QList<_Recording> load() = 0;
};
