#pragma once
// Deletes a set of messages from a message database the system keeps itself
// (a local database or a device cache, never a device's own file) with the
// result of IOS6MessageDb::deleteMessage on each in turn, inside the caller's
// transaction.
//
// The schema's triggers clean_orphaned_messages and clean_orphaned_attachments
// sweep the whole message table, or the whole attachment join table, for every
// join row deleted, which makes a deletion of thousands of messages take
// minutes. The first remove() drops both (their stored text is kept) and
// records the deleted join rows in temporary tables; finish() does the sweep
// of each trigger the database had once for the whole set and recreates the
// triggers from that text, so the stored schema stays as it was. A rollback
// before finish() restores the triggers with everything else.
#include <QString>

struct _MsgMessage;
class IOS6MessageDb;

class MessageSetDelete {
public:
    // The database must outlive this object; its transaction must be open
    // from the first remove() to finish().
    explicit MessageSetDelete(IOS6MessageDb& db);

    void remove(const _MsgMessage& message);
    // Nothing when nothing was removed. Throws std::exception like the
    // statements it runs; the caller then rolls back.
    void finish();

private:
    void start();

    enum Sweep { kOrphanedMessages, kOrphanedAttachments, kSweeps };

    IOS6MessageDb& db;
    bool started = false;
    // The stored CREATE statement of each sweep's trigger; empty where the
    // database has none, and so no sweep is due.
    QString droppedTriggers[kSweeps];
};
