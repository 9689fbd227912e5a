// The layout of every per-kind file as other programs see it: tables,
// columns (declared type, NOT NULL, primary key, default) and indexes with
// their columns, after the first open of a new file.
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/LocalNotesDb.h"
#include "localdb/LocalPlaylistDb.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One line per table and per index, sorted by name.
QStringList layout(const QString& path) {
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadOnly);
    QStringList out;
    QStringList tables;
    Sqlite3Cursor t = db.queryThrow(
        "select name from sqlite_master where type='table' and name not like 'sqlite%' order by name");
    while (t.moveNext())
        tables << t.getText(QStringLiteral("name"));
    for (const QString& table : tables) {
        QStringList cols;
        Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select * from pragma_table_info(?) order by cid").addTextParam(table));
        while (c.moveNext()) {
            QString col = c.getText(QStringLiteral("name")) + QLatin1Char(' ') + c.getText(QStringLiteral("type"));
            if (c.getInt(QStringLiteral("notnull")))
                col += QStringLiteral(" NOT NULL");
            if (c.getInt(QStringLiteral("pk")))
                col += QStringLiteral(" PK");
            if (!c.isNull(QStringLiteral("dflt_value")))
                col += QStringLiteral(" DEFAULT ") + c.getText(QStringLiteral("dflt_value"));
            cols << col;
        }
        out << QStringLiteral("table %1(%2)").arg(table, cols.join(QStringLiteral(", ")));
    }
    QStringList indexes;
    Sqlite3Cursor i = db.queryThrow(
        "select name, tbl_name from sqlite_master where type='index' and name not like 'sqlite%' order by name");
    while (i.moveNext()) {
        const QString name = i.getText(QStringLiteral("name"));
        QStringList cols;
        Sqlite3Cursor x = db.queryThrow(Sqlite3Sql("select * from pragma_index_xinfo(?) where key=1 order by seqno").addTextParam(name));
        while (x.moveNext()) {
            QString col = x.getText(QStringLiteral("name"));
            if (x.getText(QStringLiteral("coll")) != QLatin1String("BINARY"))
                col += QStringLiteral(" COLLATE ") + x.getText(QStringLiteral("coll"));
            cols << col;
        }
        Sqlite3Cursor u = db.queryThrow(Sqlite3Sql("select \"unique\" from pragma_index_list(?) where name=?")
                                            .addTextParam(i.getText(QStringLiteral("tbl_name")))
                                            .addTextParam(name));
        const bool unique = u.moveNext() && u.getInt(0) != 0;
        out << QStringLiteral("%1index %2 on %3(%4)")
                   .arg(unique ? QStringLiteral("unique ") : QString(), name, i.getText(QStringLiteral("tbl_name")),
                        cols.join(QStringLiteral(", ")));
    }
    return out;
}

QString dataColumns() {
    QStringList cols{"_id INTEGER NOT NULL PK", "type INTEGER NOT NULL", "contact_id INTEGER NOT NULL", "src_id TEXT"};
    for (int n = 1; n <= 14; ++n)
        cols << QStringLiteral("data%1 TEXT DEFAULT ''").arg(n);
    cols << QStringLiteral("data15 BLOB");
    return cols.join(QStringLiteral(", "));
}

struct SchemaCase {
    const char* name;
    const char* file;
    std::function<void(const QString& path)> create;  // first use of a new file
    QStringList expected;
};

class LocalSchemas : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(LocalSchemas, NewFileHasTheKindsLayout) {
    const SchemaCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    c.create(path);
    EXPECT_EQ(layout(path).join(QLatin1Char('\n')), c.expected.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LocalSchemas,
    ::testing::Values(
        SchemaCase{"contacts", "contacts.db",
                   [](const QString& p) { LocalContactsDb(p, QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule)).count(); },
                   {"table contact(_id INTEGER NOT NULL PK, src_id TEXT, full_name TEXT)",
                    "table contact_group(_id INTEGER NOT NULL PK, name TEXT NOT NULL)",
                    QStringLiteral("table data(%1)").arg(dataColumns()),
                    "index index_contacts_full_name on contact(full_name)",
                    // Added by this program for the look-up by name in any case.
                    "index index_contacts_full_name_nocase on contact(full_name COLLATE NOCASE)",
                    "index index_contacts_src_id on contact(src_id)",
                    "index index_data_contact on data(contact_id, type)",
                    "index index_data_data on data(type, data1)",
                    "index index_data_src_id on data(src_id)"}},
        SchemaCase{"bookmarks", "bookmarks.db", [](const QString& p) { LocalBookmarkDb(p).count(); },
                   {"table bookmarks(id INTEGER PK, parent INTEGER, type INTEGER, title TEXT, url TEXT,"
                    " order_index INTEGER NOT NULL, src_id TEXT NOT NULL)",
                    "index bookmarks_list_index on bookmarks(parent, type, url COLLATE NOCASE)",
                    "index folder_list_index on bookmarks(parent, type, order_index)"}},
        SchemaCase{"calendars", "calendars.db", [](const QString& p) { LocalCalendarsDb(p).count(); },
                   {"table calendars(_id INTEGER PK, name TEXT, dev_id TEXT, src_id TEXT)",
                    "table events(_id INTEGER PK, calendar_id INTEGER NOT NULL, tz TEXT, create_date INTEGER,"
                    " start_date INTEGER, end_date INTEGER, summary TEXT, description TEXT, rrule TEXT, all_day INTEGER,"
                    " dev_id TEXT, src_id TEXT, hash TEXT, url TEXT)",
                    "table reminders(_id INTEGER PK, event_id INTEGER NOT NULL, minutes INTEGER, method INTEGER,"
                    " dev_id TEXT, src_id TEXT)",
                    "unique index index_calendars on calendars(name)",
                    "index index_events on events(calendar_id, start_date)",
                    "index index_events_hash on events(hash)",
                    "index index_reminders on reminders(event_id)"}},
        SchemaCase{"calls", "calls.db", [](const QString& p) { LocalCallHistoryDb(p).count(); },
                   {"table call(_id INTEGER PK, address TEXT, date INTEGER, duration INTEGER, flags INTEGER, person TEXT,"
                    " hash TEXT, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER,"
                    " face_time_data BLOB, originalAddress TEXT, answered INTEGER DEFAULT '1', call_type INTEGER DEFAULT 1,"
                    " availability INTEGER DEFAULT 0, device_id TEXT, cn TEXT, unique_id TEXT)",
                    "index date_index on call(date)",
                    "index hash_index on call(hash)"}},
        SchemaCase{"notes", "notes.db", [](const QString& p) { LocalNotesDb(p).count(); },
                   {"table notes(_id INTEGER PK, create_date INTEGER, modified_date INTEGER, title TEXT, summary TEXT,"
                    " content TEXT, dev_id TEXT, src_id TEXT, hash TEXT)",
                    "index note_create_date_index on notes(modified_date)",
                    "unique index note_hash_index on notes(hash)"}},
        SchemaCase{"playlists", "playlists.db", [](const QString& p) { LocalPlaylistDb(p).count(); },
                   {"table playlists(_id INTEGER PK, name TEXT NOT NULL, members TEXT, hash TEXT)",
                    "index index_playlists_hash on playlists(hash)",
                    "index index_playlists_name on playlists(name)"}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
