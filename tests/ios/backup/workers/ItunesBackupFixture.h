/*
 * Builds each database of the backup as raw bytes, then places the bytes as files under their
 * domains in a BackupFixture and writes the whole backup in one call. Plain databases come from
 * dbBytes, which runs an SQL script in a temporary SQLite file and reads that file back. The
 * message database goes through ExportMessagesDb instead. Counts decides how many messages, chats,
 * contacts and calls there are, and whether the optional call and image databases are added.
 */
#pragma once
// A synthetic iTunes backup holding every kind the import reads: messages
// (written through the product's own message writer in the device's newer
// layout), contacts with phone numbers (two of them without any name),
// calendar events, calls in the call store and/or the older call database,
// notes and one bookmark folder with four bookmarks. Shared by the import
// tests and the import benchmark.
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "export/ExportMessagesDb.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "tools/ios/BackupFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <stdexcept>

namespace itunesbackup {

// The defaults yield 6 messages in 2 chats and 5 contacts, 3 of them named. They also give 3 calls
// in the call store only and no images database.
struct Counts {
    int messages = 6;
    int chats = 2;
    int namedContacts = 3;
    int unnamedContacts = 2;
    bool callStore = true;
    bool oldCallDb = false;
    bool images = false;  // AddressBookImages.sqlitedb
    int calls = 3;
};

// The inner scope ends the database object's life before the file is read back, so the bytes are
// taken only after it is gone. A failing script throws with the error text. The temporary folder
// is removed on return, after readAll.
inline QByteArray dbBytes(const QString& script) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        if (db.exec(script, error) != 0)
            throw std::runtime_error(error.toStdString());
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Deques keep every element at a fixed address while more are appended, and the pointers in
// chat.participants, m.chat and m.handle rely on that; a vector could move them. chatCount must be
// above zero whenever count is, because i % chatCount picks the chat.
inline QByteArray messagesDb(int count, int chatCount) {
    QTemporaryDir dir;
    std::deque<_MsgHandle> handles;
    std::deque<_MsgChat> chats;
    std::deque<_MsgMessage> messages;
    for (int c = 0; c < chatCount; ++c) {
        _MsgHandle& h = handles.emplace_back();
        h.rowid = c + 1;
        // The chat number is zero-padded to five digits, so chat 0 gets "+447700900000" and chat 1
        // gets "+447700900001".
        h.id = QStringLiteral("+4477009%1").arg(c, 5, 10, QLatin1Char('0'));
        _MsgChat& chat = chats.emplace_back();
        chat.rowid = c + 1;
        chat.chat_identifier = h.id;
        chat.guid = QStringLiteral("SMS;-;") + h.id;
        chat.participants.insert(h.id, &h);
    }
    {
        ExportMessagesDb writer(QDir(dir.path()), QString());
        writer.begin();
        for (int i = 0; i < count; ++i) {
            _MsgMessage& m = messages.emplace_back();
            // Messages go round-robin. With 6 messages and 2 chats, messages 0, 2 and 4 fall in
            // the first chat and 1, 3 and 5 in the second. Sent and received alternate, and dates
            // lie 60 apart.
            _MsgChat& chat = chats[size_t(i % chatCount)];
            m.rowid = m.sourceRowid = i + 1;
            m.guid = QStringLiteral("guid-%1").arg(i);
            m.chat = &chat;
            m.handle = chat.participants.begin().value();
            m.is_from_me = i % 2;
            m.date = 600000000 + i * 60;
            m.text = QStringLiteral("message %1").arg(i);
            writer.write(m);
        }
        writer.end();
    }
    // The writer lays its database out under this device path inside dir. The scope above ended
    // the writer before the file is read here.
    QFile f(dir.filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QByteArray addressBook(int named, int unnamed) {
    QString script = QStringLiteral(
        "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT, "
        "Prefix TEXT, Suffix TEXT, Organization TEXT, Department TEXT, JobTitle TEXT, Note TEXT, Birthday TEXT, "
        "Nickname TEXT);"
        "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, identifier "
        "INTEGER, label INTEGER, value TEXT);"
        "CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id);"  // as the device has it
        "CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));"
        "CREATE TABLE ABMultiValueEntry (parent_id INTEGER, key INTEGER, value TEXT);"
        "CREATE TABLE ABMultiValueEntryKey (value TEXT, UNIQUE(value));BEGIN;");
    // Persons 1 to named get a first and a last name, and the rest get only a ROWID. Every person,
    // named or not, gets one ABMultiValue row with a number; person 4 gets "+44 7700 100004". All
    // inserts run inside the BEGIN that ends the schema and the COMMIT added below.
    for (int i = 1; i <= named + unnamed; ++i) {
        if (i <= named)
            script += QStringLiteral("INSERT INTO ABPerson (ROWID, First, Last) VALUES (%1, 'Person', 'Number %1');").arg(i);
        else
            script += QStringLiteral("INSERT INTO ABPerson (ROWID) VALUES (%1);").arg(i);
        script += QStringLiteral("INSERT INTO ABMultiValue (record_id, property, value) VALUES (%1, 3, '+44 7700 %2');")
                      .arg(i)
                      .arg(100000 + i);
    }
    return dbBytes(script + QStringLiteral("COMMIT;"));
}

inline QByteArray callStore(int calls) {
    QString script = QStringLiteral(
        "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
        "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
        "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
        "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
        "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
        "INSERT INTO Z_PRIMARYKEY VALUES (1, 'Attachment', 0, 0), (2, 'CallRecord', 0, 0);");
    // Each record uses Z_ENT 2, the entity listed as CallRecord in Z_PRIMARYKEY. Every %1 takes i,
    // so call 2 has Z_PK 2, address "+44770092" and unique id "u2". ZORIGINATED alternates 1, 0,
    // 1, and the dates lie an hour apart.
    for (int i = 1; i <= calls; ++i)
        script += QStringLiteral("INSERT INTO ZCALLRECORD (Z_PK, Z_ENT, ZANSWERED, ZCALLTYPE, ZORIGINATED, ZDATE, ZDURATION, "
                                 "ZADDRESS, ZUNIQUE_ID) VALUES (%1, 2, 1, 1, %2, %3, 60, '+4477009%1', 'u%1');")
                      .arg(i)
                      .arg(i % 2)
                      .arg(400000000 + i * 3600);
    return dbBytes(script);
}

inline QByteArray oldCallDb(int calls) {
    QString script = QStringLiteral(
        "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, duration INTEGER, "
        "flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER, "
        "face_time_data BLOB, originalAddress TEXT);"
        "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));");
    // The addresses and dates differ from those of the call store, so the two sources never hold
    // the same call.
    for (int i = 1; i <= calls; ++i)
        script += QStringLiteral("INSERT INTO call (address, date, duration, flags) VALUES ('+4420700%1', %2, 30, 5);")
                      .arg(i)
                      .arg(1300000000 + i * 3600);
    return dbBytes(script);
}

// Writes the backup into folder; password: encrypted when not empty.
inline void write(const QString& folder, const Counts& n, const QString& password = QString()) {
    // Every file lies in HomeDomain except the older call database, which goes to WirelessDomain.
    const QString home = QStringLiteral("HomeDomain");
    BackupFixture fx;
    // With a password the backup is encrypted, and the tests' load then unlocks it with the same
    // password.
    if (!password.isEmpty())
        fx.setPassword(password);
    fx.addFolder(home, QStringLiteral("Library"));
    fx.addFolder(home, QStringLiteral("Library/SMS"));
    fx.addFile(home, QStringLiteral("Library/SMS/sms.db"), messagesDb(n.messages, n.chats));
    fx.addFolder(home, QStringLiteral("Library/AddressBook"));
    fx.addFile(home, QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"), addressBook(n.namedContacts, n.unnamedContacts));
    if (n.images)
        fx.addFile(home, QStringLiteral("Library/AddressBook/AddressBookImages.sqlitedb"),
                   dbBytes(QStringLiteral("CREATE TABLE ABFullSizeImage (record_id INTEGER, data BLOB);")));
    // Two calendars each hold one event. Lunch runs from 100 to 3700, one hour, and Gym from 7200
    // to 9000, half an hour, both in UTC.
    fx.addFile(home, QStringLiteral("Library/Calendar/Calendar.sqlitedb"),
               dbBytes(QStringLiteral(
                   "CREATE TABLE calendar (ROWID INTEGER PRIMARY KEY, title TEXT);"
                   "CREATE TABLE calendaritem (ROWID INTEGER PRIMARY KEY, summary TEXT, description TEXT, "
                   "start_date REAL, start_tz TEXT, end_date REAL, all_day INTEGER, calendar_id INTEGER, url TEXT, "
                   "birthday_id INTEGER, entity_type INTEGER, availability INTEGER, creation_date REAL);"
                   "CREATE TABLE recurrence (ROWID INTEGER PRIMARY KEY, frequency INTEGER, interval INTEGER, owner_id INTEGER);"
                   "CREATE TABLE Location (ROWID INTEGER PRIMARY KEY, title TEXT, item_owner_id INTEGER);"
                   "INSERT INTO calendar VALUES (1, 'Work'), (2, 'Home');"
                   "INSERT INTO calendaritem (ROWID, summary, start_date, end_date, start_tz, all_day, calendar_id, "
                   "entity_type, availability) VALUES (1, 'Lunch', 100, 3700, 'UTC', 0, 1, 2, 0), "
                   "(2, 'Gym', 7200, 9000, 'UTC', 0, 2, 2, 0);")));
    if (n.callStore)
        fx.addFile(home, QStringLiteral("Library/CallHistoryDB/CallHistory.storedata"), callStore(n.calls));
    if (n.oldCallDb)
        fx.addFile(QStringLiteral("WirelessDomain"), QStringLiteral("Library/CallHistory/call_history.db"),
                   oldCallDb(n.calls));
    // Each note points at its body through ZBODY: note 1 uses body 1 and note 2 uses body 2.
    fx.addFile(home, QStringLiteral("Library/Notes/notes.sqlite"),
               dbBytes(QStringLiteral(
                   "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZBODY INTEGER, ZINTEGERID INTEGER, ZCREATIONDATE "
                   "TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZTITLE VARCHAR, ZSUMMARY VARCHAR);"
                   "CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, ZCONTENT VARCHAR);"
                   "INSERT INTO ZNOTEBODY VALUES (1, 'Buy milk'), (2, 'Call Ann');"
                   "INSERT INTO ZNOTE VALUES (1, 1, 11, 100, 200, 'Shopping', 'Buy milk'), "
                   "(2, 2, 12, 300, 400, 'Todo', 'Call Ann');")));
    // Root, with id 0, is its own parent, and Favourites, with id 7, hangs under it. The four
    // type-0 bookmarks A to D hang under Favourites with order_index 0 to 3. The import tests
    // count only type-0 rows, hence 4.
    fx.addFile(home, QStringLiteral("Library/Safari/Bookmarks.db"),
               dbBytes(QStringLiteral(
                   "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, special_id INTEGER DEFAULT 0, parent INTEGER, "
                   "type INTEGER, title TEXT, url TEXT, num_children INTEGER DEFAULT 0, editable INTEGER DEFAULT 1, "
                   "deletable INTEGER DEFAULT 1, hidden INTEGER DEFAULT 0, hidden_ancestor_count INTEGER DEFAULT 0, "
                   "order_index INTEGER, external_uuid TEXT, read INTEGER, last_modified REAL);"
                   "INSERT INTO bookmarks (id, parent, type, title, url, order_index, external_uuid, hidden) VALUES "
                   "(0, 0, 1, 'Root', '', 0, 'r', 0), (7, 0, 1, 'Favourites', '', 0, 'f', 0), "
                   "(1, 7, 0, 'A', 'http://a.invalid', 0, 'a', 0), (2, 7, 0, 'B', 'http://b.invalid', 1, 'b', 0), "
                   "(3, 7, 0, 'C', 'http://c.invalid', 2, 'c', 0), (4, 7, 0, 'D', 'http://d.invalid', 3, 'd', 0);")));
    fx.write(folder);
}

}  // namespace itunesbackup
