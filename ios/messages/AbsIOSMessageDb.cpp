#include "AbsIOSMessageDb.h"

#include "platform/sqlite/Sqlite3DB.h"

#include <QSet>

#include <stdexcept>

int AbsIOSMessageDb::detectVersion(const QString& path) {
    QSet<QString> tables;
    {
        Sqlite3DB db;
        // A device's database copy: read, never written.
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow("select name from sqlite_master where type='table'");
        while (c.moveNext())
            tables.insert(c.getText(0));
    }
    auto holdsAll = [&tables](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (!tables.contains(QLatin1String(n)))
                return false;
        return true;
    };
    if (holdsAll({"chat", "handle", "chat_handle_join", "message", "chat_message_join"}))
        return 6;
    if (holdsAll({"message", "msg_group", "group_member", "msg_pieces"}))
        return 5;
    throw std::runtime_error("invalid IOS db.");
}
