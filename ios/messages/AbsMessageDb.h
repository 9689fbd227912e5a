#pragma once
// The message database that pages, exporters and workers use without knowing
// its generation. An object opens its file lazily (every operation calls
// open() first) and is used by one thread at a time. Failures throw
// std::exception with a UTF-8 what().
#include "localdb/AbsDb.h"

#include <QSharedPointer>

struct _MsgStore;

class AbsMessageDb : public AbsDb {
public:
    AbsMessageDb() = default;
    ~AbsMessageDb() override = default;

    // Adds to the store every conversation it does not hold yet (by rowid),
    // the correspondents joined to them and the participant links. Records
    // already in the store are reused, not read again.
    virtual void chats(QSharedPointer<_MsgStore>& store) = 0;
    // chats(store), then the messages and their attachments, linked to their
    // conversation, sender and attachments. chatId > 0 limits the load to
    // that conversation; 0 loads all. The store owns every record added.
    virtual void messages(QSharedPointer<_MsgStore>& store, qint64 chatId) = 0;
};
