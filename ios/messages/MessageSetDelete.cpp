#include "MessageSetDelete.h"

#include "ios/messages/IOS6MessageDb.h"

#include <stdexcept>

namespace {

// The triggers that sweep a whole table for each deleted join row, in the
// order of MessageSetDelete::Sweep.
const char* const kSweepingTriggers[] = {"clean_orphaned_messages", "clean_orphaned_attachments"};

}  // namespace

MessageSetDelete::MessageSetDelete(IOS6MessageDb& db_) : db(db_) {}

void MessageSetDelete::start() {
    db.open();
    if (!db.inTransaction())
        throw std::logic_error("MessageSetDelete outside a transaction");
    for (int i = 0; i < kSweeps; ++i) {
        const QString name = QLatin1String(kSweepingTriggers[i]);
        Sqlite3Cursor c = db.queryThrow(
            Sqlite3Sql("select sql from main.sqlite_master where type='trigger' and name=?").addTextParam(name));
        droppedTriggers[i] = c.moveNext() ? c.getText(0) : QString();
        if (!droppedTriggers[i].isEmpty())
            db.executeThrow(QStringLiteral("DROP TRIGGER main.\"%1\"").arg(name));
    }
    // What the dropped triggers would have acted on: the attachments of the
    // deleted attachment joins, and whether any chat join row went.
    db.executeThrow("CREATE TEMP TABLE qv_gone_attachment(id INTEGER)");
    db.executeThrow("CREATE TEMP TABLE qv_gone_chat_join(message_id INTEGER)");
    db.executeThrow("CREATE TEMP TRIGGER qv_record_attachment AFTER DELETE ON main.message_attachment_join"
                    " BEGIN INSERT INTO qv_gone_attachment VALUES(old.attachment_id); END");
    db.executeThrow("CREATE TEMP TRIGGER qv_record_chat_join AFTER DELETE ON main.chat_message_join"
                    " BEGIN INSERT INTO qv_gone_chat_join VALUES(old.message_id); END");
    started = true;
}

void MessageSetDelete::remove(const _MsgMessage& message) {
    if (!started)
        start();
    db.deleteMessage(message);
}

void MessageSetDelete::finish() {
    if (!started)
        return;
    started = false;
    // Each sweep only where its trigger was: without it, the rows it would
    // take are the user's to keep.
    // clean_orphaned_messages: every message without a chat join, once any
    // chat join row was deleted.
    if (!droppedTriggers[kOrphanedMessages].isEmpty())
        db.executeThrow("DELETE FROM main.message WHERE EXISTS (SELECT 1 FROM qv_gone_chat_join)"
                        " AND rowid NOT IN (SELECT message_id FROM main.chat_message_join WHERE message_id IS NOT NULL)");
    // clean_orphaned_attachments: each attachment of a deleted join row that
    // no join row names any more.
    if (!droppedTriggers[kOrphanedAttachments].isEmpty())
        db.executeThrow("DELETE FROM main.attachment WHERE rowid IN (SELECT id FROM qv_gone_attachment)"
                        " AND rowid NOT IN (SELECT attachment_id FROM main.message_attachment_join"
                        " WHERE attachment_id IS NOT NULL)");
    db.executeThrow("DROP TRIGGER temp.qv_record_attachment");
    db.executeThrow("DROP TRIGGER temp.qv_record_chat_join");
    db.executeThrow("DROP TABLE temp.qv_gone_attachment");
    db.executeThrow("DROP TABLE temp.qv_gone_chat_join");
    for (QString& sql : droppedTriggers) {
        if (!sql.isEmpty())
            db.executeThrow(sql);
        sql.clear();
    }
}
