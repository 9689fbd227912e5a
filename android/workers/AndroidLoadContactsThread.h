#pragma once
// Fills a phone's contacts cache ("contacts.db") from the companion app's
// "contacts" service: after "$version:", "$device:" and "$uid:", one "$ent:"
// line per contact entity (contactcodec). Entities are grouped into contacts
// by the contact key of their id: the name entity makes the contact row, the
// others join the contact last named with that key, in this batch or an
// earlier one (an entity before any name of its key is kept with contact 0).
// Group memberships name the cache's groups, created when missing. Entities
// of kinds the system does not know are skipped and logged.
#include "AndroidLoadThread.h"

class LocalContactsDb;

class AndroidLoadContactsThread : public AndroidLoadThread {
    Q_OBJECT
public:
    // The database comes first here, unlike the other loaders.
    AndroidLoadContactsThread(LocalContactsDb* db, const AndroidDevice* device, ProgressForm* progress,
                              QObject* parent);

protected:
    void load() override;

private:
    LocalContactsDb* contacts_;
};
