#pragma once
// Message databases of the older device layout, built by the tests: the
// tables with the columns the reader and the salvage read, and small helpers
// to add rows. deletedRowsKept() sets the pragmas under which SQLite leaves
// deleted rows in the file (Debian's build wipes them by default).
#include "MsgFixture.h"

#include "ios/device/PlistNode.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace ios5fixture {

// Six tables in one string, run by a single exec. The message table has 33 columns in this order,
// and the row-check tests address values by that position: 1 address, 2 date, 10 UIFlags, 13
// country, 16 read, 20 madrid_guid, 29 is_madrid, 31 madrid_date_delivered. Moving or adding a
// column shifts those indexes.
inline const char kSchema[] =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, text TEXT,"
    " flags INTEGER, replace INTEGER, svc_center TEXT, group_id INTEGER, association_id INTEGER, height INTEGER,"
    " UIFlags INTEGER, version INTEGER, subject TEXT, country TEXT, headers BLOB, recipients BLOB, read INTEGER,"
    " madrid_attributedBody BLOB, madrid_handle TEXT, madrid_version INTEGER, madrid_guid TEXT,"
    " madrid_type INTEGER, madrid_roomname TEXT, madrid_service TEXT, madrid_account TEXT, madrid_flags INTEGER,"
    " madrid_attachmentInfo BLOB, madrid_url TEXT, madrid_error INTEGER, is_madrid INTEGER,"
    " madrid_date_read INTEGER, madrid_date_delivered INTEGER, madrid_account_guid TEXT);"
    "CREATE TABLE msg_group (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, newest_message INTEGER,"
    " unread_count INTEGER, hash INTEGER);"
    "CREATE TABLE group_member (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER, address TEXT,"
    " country TEXT);"
    "CREATE TABLE msg_pieces (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, message_id INTEGER, data BLOB,"
    " part_id INTEGER, preview_part INTEGER, content_type TEXT, height INTEGER, version INTEGER, flags INTEGER,"
    " content_id TEXT, content_loc TEXT, headers BLOB);"
    "CREATE TABLE madrid_chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, style INTEGER, state INTEGER,"
    " account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, guid TEXT, room_name TEXT,"
    " account_login TEXT, participants BLOB);"
    "CREATE TABLE madrid_attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, attachment_guid TEXT,"
    " created_date INTEGER, start_date INTEGER, filename TEXT, uti_type TEXT, mime_type TEXT,"
    " transfer_state INTEGER, is_incoming INTEGER);";

// Seconds since 1970 of an SMS row dated `since2001` in record time.
inline qint64 unixDate(qint64 since2001) { return since2001 + 978307200; }

// Holds its connection in the public db member for the object's whole life; tests put a Db in an
// inner brace scope so it is gone before the salvage reads the file.
class Db {
public:
    // A new database at path with pragmas given before the schema.
    Db(const QString& path, const char* pragmas = "") {
        // smsDbPath may point into folders the temp dir does not have yet, so they are made before
        // the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        run(pragmas);
        run(kSchema);
    }
    // ASSERT_EQ inside a void helper returns only from run, not from the calling test; after a
    // failed statement the caller carries on with the failure already recorded.
    void run(const QString& sql) {
        QString error;
        ASSERT_EQ(db.exec(sql, error), 0) << error.toStdString() << " in " << sql.toStdString();
    }
    // Inserts values (column name to value) into table; returns the row id.
    qint64 insert(const char* table, const QVariantMap& values) {
        // Names and placeholders come from one pass over the map and the bound values from a
        // second pass; QVariantMap keeps keys sorted, so both passes use the same order. For
        // example, {text, date} gives "INSERT INTO message (date,text) VALUES (?,?)" with date
        // bound first.
        QStringList names;
        QStringList marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
        }
        // Only the values are bound; the table and column names are spliced into the SQL text, so
        // they must be plain identifiers.
        Sqlite3Sql sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(QLatin1String(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (const QVariant& v : values)
            sql.addParam(v);
        db.executeThrow(sql);
        // The AUTOINCREMENT ROWID just assigned, which callers pass on as group, message or chat
        // ids.
        return db.lastInsertId();
    }
    // An SMS row with is_madrid 0 and read 1. The date is stored as Unix seconds, so since2001
    // 1061 is written as 978308261, and the salvage test reads it back as 1061. Flags default to
    // 2; the fixture passes 3 for even rows, and row 62 is expected to come back with is_from_me
    // 1.
    qint64 sms(qint64 group, const QString& address, qint64 since2001, const QString& text, int flags = 2,
               const QString& country = QString()) {
        return insert("message", {{"address", address}, {"date", unixDate(since2001)}, {"text", text},
                                  {"flags", flags}, {"replace", 0}, {"group_id", group}, {"UIFlags", 0},
                                  {"version", 0}, {"country", country}, {"read", 1}, {"is_madrid", 0}});
    }
    // Unlike sms, date is stored as given, without unixDate, and madrid_date_read is set equal to
    // it. madrid_attributedBody always gets the same short body.
    qint64 imessage(const QString& handle, const QString& room, qint64 date, const QString& text,
                    qint64 delivered, const QString& guid, const QByteArray& attachmentInfo = {}) {
        return insert("message", {{"date", date}, {"text", text}, {"flags", 0}, {"replace", 0}, {"group_id", 0},
                                  {"UIFlags", 0}, {"version", 0}, {"read", 1}, {"madrid_handle", handle},
                                  {"madrid_roomname", room}, {"madrid_guid", guid}, {"madrid_service", "Madrid"},
                                  {"madrid_account", "e:me@example.org"}, {"madrid_error", 0}, {"is_madrid", 1},
                                  {"madrid_date_read", date}, {"madrid_date_delivered", delivered},
                                  {"madrid_account_guid", "ACC"}, {"madrid_attachmentInfo", attachmentInfo},
                                  {"madrid_attributedBody", QByteArray("stored body")}});
    }
    // newest_message and hash are stored as given; the 200-row fixture passes 200 as the newest
    // message.
    qint64 group(qint64 newestMessage, int hash) {
        return insert("msg_group", {{"type", 0}, {"newest_message", newestMessage}, {"hash", hash}});
    }
    qint64 member(qint64 group, const QString& address, const QString& country = QString()) {
        return insert("group_member", {{"group_id", group}, {"address", address}, {"country", country}});
    }
    qint64 part(qint64 message, int partId, const QString& type, const QString& loc, const QByteArray& data) {
        return insert("msg_pieces", {{"message_id", message}, {"part_id", partId}, {"content_type", type},
                                     {"content_loc", loc}, {"data", data}});
    }
    // participants is stored as a plist array of strings: binary by default, or the XML text as
    // UTF-8 when binary is false, so that both encodings can be tested.
    qint64 madridChat(const QString& identifier, const QStringList& participants, bool binary = true) {
        PlistNode list = PlistNode::newArray();
        for (const QString& p : participants)
            list.append(PlistNode::fromString(p));
        return insert("madrid_chat", {{"style", 45}, {"state", 3}, {"account_id", "ACCOUNT-ID"},
                                      {"chat_identifier", identifier}, {"service_name", "Madrid"},
                                      {"account_login", "E:me@example.org"},
                                      {"participants", binary ? list.toBinary() : list.toXml().toUtf8()}});
    }

    // Public so that tests can query the same open connection, for example to count pages through
    // dbstat.
    Sqlite3DB db;
};

}  // namespace ios5fixture
