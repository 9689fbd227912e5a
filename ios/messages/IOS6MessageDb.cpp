/*
 * Opens, builds and edits a device message database held in SQLite, and pulls deleted rows back
 * out of its file. Opening creates the schema from a bundled script, or optionally adds columns
 * that older layouts lack, then caches each table's columns. Reads and inserts then touch only
 * columns that exist. Reads fill a shared store with chats, handles, messages and attachments
 * linked by rowid, and a second call only adds rows the store lacks. The reading, lookup, insert,
 * join and delete methods call open() first, so they work in any order. Recovery scans freed and
 * live pages for deleted message and handle rows and files them in the recycle database, from
 * which loadRecycled merges them into a store.
 */
#include "IOS6MessageDb.h"

#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/FileUtils.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "ios/messages/RecoveryProgress.h"
#include "ios/messages/Sqlite3File.h"
#include "ios/messages/recoveryscan.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>


#include <stdexcept>

namespace {

// Location of the message database below the file-relay folder; the constructor joins the two, and
// setPath can replace the result.
const char kSmsDbRelative[] = "var/mobile/Library/SMS/sms.db";
// Qt resource path of the schema script, which both createSchema and swapInSchemaTriggers run.
const char kSchemaResource[] = ":/res/localmsgdb_ddl.sql";

std::runtime_error utf8Error(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }

// Reads the bundled schema script again on each call. If the resource cannot be opened it throws,
// so a database is never left with a partial schema from an empty script.
QString schemaScript() {
    QFile ddl(QString::fromLatin1(kSchemaResource));
    if (!ddl.open(QIODevice::ReadOnly))
        throw utf8Error(QStringLiteral("read IOS6MessageDb ddl error. %1").arg(ddl.errorString()));
    QByteArray script = ddl.readAll();
    // Any bytes from the first NUL onward are dropped, so the SQL passed to exec ends at that
    // byte.
    const qsizetype nul = script.indexOf('\0');
    if (nul >= 0)
        script.truncate(nul);
    return QString::fromUtf8(script);
}

// The device's own triggers call these when attachment rows go; here they do nothing.
QVariant returnZero(const QVariantList&) { return 0; }

// Columns read by name from a query whose select list this builds from the
// columns the table really has: a missing column reads as 0 or empty.
class ColumnPicker {
public:
    // first: the index of the first picked column in the select list.
    ColumnPicker(const QHash<QString, _SqliteCol>& columns, const QString& alias,
                 std::initializer_list<const char*> names, int first) {
        // Builds the select-list suffix and a position for each requested name. Example: a table
        // with guid and style but no state, names {guid, style, state}, first 1 gives ", c.guid,
        // c.style" (identifiers quoted) and positions {1, 2, -1}. Reading state then returns 0.
        int next = first;
        for (const char* n : names) {
            // The lookup lower-cases the name, so the column hash must have lower-case keys, which
            // lowerCaseColumns provides for tableColumns.
            if (columns.contains(QString::fromLatin1(n).toLower())) {
                sql_ += QStringLiteral(", %1.%2").arg(alias, quoteIdentifier(QString::fromLatin1(n)));
                pos_.append(next++);
            } else {
                // -1 marks a column the table lacks; it adds nothing to the SQL and does not
                // advance next.
                pos_.append(-1);
            }
        }
    }
    const QString& sql() const { return sql_; }
    // k is an index into the names list given to the constructor, which is why the enums below
    // must follow their macro lists entry for entry.
    int i(const Sqlite3Cursor& c, int k) const { return pos_[k] < 0 ? 0 : c.getInt(pos_[k]); }
    qint64 i64(const Sqlite3Cursor& c, int k) const { return pos_[k] < 0 ? 0 : c.getInt64(pos_[k]); }
    QString t(const Sqlite3Cursor& c, int k) const { return pos_[k] < 0 ? QString() : c.getText(pos_[k]); }
    QByteArray b(const Sqlite3Cursor& c, int k) const { return pos_[k] < 0 ? QByteArray() : c.getBlob(pos_[k]); }

private:
    // Text appended directly after the fixed columns of the caller's select, each part starting
    // with a comma.
    QString sql_;
    // One select-list index per requested name, in request order, or -1 when absent.
    QList<int> pos_;
};

// Column lists of the reader, in the order of the enums below them.
#define QV_CHAT_COLUMNS                                                                                         \
    {"guid", "style", "state", "account_id", "properties", "chat_identifier", "service_name", "room_name",       \
     "account_login", "is_archived", "last_addressed_handle", "display_name", "_last", "group_id"}
// Indexes into QV_CHAT_COLUMNS for ColumnPicker readers; adding a name to one list without the
// other shifts every later field.
enum ChatCol {
    C_guid, C_style, C_state, C_account_id, C_properties, C_chat_identifier, C_service_name, C_room_name,
    C_account_login, C_is_archived, C_last_addressed_handle, C_display_name, C_last, C_group_id
};

#define QV_HANDLE_COLUMNS {"id", "country", "service", "uncanonicalized_id", "_ct_name", "_photo"}
// Same pairing for handle columns: H_* must follow QV_HANDLE_COLUMNS.
enum HandleCol { H_id, H_country, H_service, H_uncanonicalized_id, H_ct_name, H_photo };

#define QV_MESSAGE_COLUMNS                                                                                     \
    {"guid", "text", "replace", "service_center", "handle_id", "subject", "country", "attributedBody",        \
     "version", "type", "service", "account", "account_guid", "error", "date", "date_read", "date_delivered",  \
     "is_delivered", "is_finished", "is_emote", "is_from_me", "is_empty", "is_delayed", "is_auto_reply",        \
     "is_prepared", "is_read", "is_system_message", "is_sent", "has_dd_results", "is_service_message",         \
     "is_forward", "was_downgraded", "is_archive", "cache_has_attachments", "cache_roomnames",                  \
     "was_data_detected", "was_deduplicated", "is_audio_message", "is_played", "date_played", "item_type",      \
     "other_handle", "group_title", "group_action_type", "share_status", "share_direction", "is_expirable",     \
     "expire_state", "message_action_type"}
// Same pairing for message columns: M_* must follow QV_MESSAGE_COLUMNS.
enum MessageCol {
    M_guid, M_text, M_replace, M_service_center, M_handle_id, M_subject, M_country, M_attributedBody,
    M_version, M_type, M_service, M_account, M_account_guid, M_error, M_date, M_date_read, M_date_delivered,
    M_is_delivered, M_is_finished, M_is_emote, M_is_from_me, M_is_empty, M_is_delayed, M_is_auto_reply,
    M_is_prepared, M_is_read, M_is_system_message, M_is_sent, M_has_dd_results, M_is_service_message,
    M_is_forward, M_was_downgraded, M_is_archive, M_cache_has_attachments, M_cache_roomnames,
    M_was_data_detected, M_was_deduplicated, M_is_audio_message, M_is_played, M_date_played, M_item_type,
    M_other_handle, M_group_title, M_group_action_type, M_share_status, M_share_direction, M_is_expirable,
    M_expire_state, M_message_action_type
};

#define QV_ATTACHMENT_COLUMNS                                                                                  \
    {"guid", "created_date", "start_date", "filename", "uti", "mime_type", "transfer_state", "is_outgoing",    \
     "user_info", "transfer_name", "total_bytes"}
// Same pairing for attachment columns: A_* must follow QV_ATTACHMENT_COLUMNS.
enum AttachmentCol {
    A_guid, A_created_date, A_start_date, A_filename, A_uti, A_mime_type, A_transfer_state, A_is_outgoing,
    A_user_info, A_transfer_name, A_total_bytes
};

// The upgrade: columns that older message databases lack, with the number
// each failure reports.
struct UpgradeStep {
    // Table whose columns are checked before the step runs.
    const char* table;
    // Lower-case column name; it is compared against lowerCaseColumns keys, so it must stay lower
    // case.
    const char* column;
    // The statement run only when the column is missing.
    const char* sql;
    // Put after "line:" in the text of the exception a failing step throws.
    int line;
};
// Applied in order inside one transaction by upgrade(). A step whose column already exists is
// skipped, so running the upgrade twice changes nothing.
const UpgradeStep kUpgrade[] = {
    {"chat", "group_id", "ALTER TABLE chat ADD COLUMN group_id TEXT;", 122},
    {"message", "is_audio_message", "ALTER TABLE message ADD COLUMN is_audio_message INTEGER DEFAULT 0;", 127},
    {"message", "is_played", "ALTER TABLE message ADD COLUMN is_played INTEGER DEFAULT 0;", 130},
    {"message", "date_played", "ALTER TABLE message ADD COLUMN date_played INTEGER;", 133},
    {"message", "item_type", "ALTER TABLE message ADD COLUMN item_type INTEGER DEFAULT 0;", 136},
    {"message", "other_handle", "ALTER TABLE message ADD COLUMN other_handle INTEGER DEFAULT -1;", 139},
    {"message", "group_title", "ALTER TABLE message ADD COLUMN group_title TEXT;", 142},
    {"message", "group_action_type", "ALTER TABLE message ADD COLUMN group_action_type INTEGER DEFAULT 0;", 145},
    {"message", "share_status", "ALTER TABLE message ADD COLUMN share_status INTEGER;", 148},
    {"message", "share_direction", "ALTER TABLE message ADD COLUMN share_direction INTEGER;", 151},
    {"message", "is_expirable", "ALTER TABLE message ADD COLUMN is_expirable INTEGER DEFAULT 0;", 154},
    {"message", "expire_state", "ALTER TABLE message ADD COLUMN expire_state INTEGER DEFAULT 0;", 157},
    {"message", "message_action_type", "ALTER TABLE message ADD COLUMN message_action_type INTEGER DEFAULT 0;", 160},
    {"message", "logic_hash", "ALTER TABLE message ADD COLUMN logic_hash TEXT;", 163},
};

// The message columns that not every layout has, in the order of the
// insert's column tests.
const char* const kOptionalMessageColumns[13] = {
    "is_audio_message", "is_played", "date_played", "item_type", "other_handle", "group_title",
    "group_action_type", "share_status", "share_direction", "is_expirable", "expire_state",
    "message_action_type", "logic_hash"};
// Indexes both kOptionalMessageColumns and has.messageOptional; readTables loops over 13 entries,
// so the array, this enum and that loop bound must grow together.
enum OptionalMessageColumn {
    O_is_audio_message, O_is_played, O_date_played, O_item_type, O_other_handle, O_group_title,
    O_group_action_type, O_share_status, O_share_direction, O_is_expirable, O_expire_state,
    O_message_action_type, O_logic_hash
};

// Copies a column hash with lower-cased keys so lookups by name ignore case, as SQLite's own
// column names do.
QHash<QString, _SqliteCol> lowerCaseColumns(const QHash<QString, _SqliteCol>& columns) {
    QHash<QString, _SqliteCol> out;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        out.insert(it.key().toLower(), it.value());
    return out;
}

}  // namespace

// Only derives paths and helpers from the folder: file-relay and recycle.db sit directly inside
// it, and the message database sits below file-relay. Nothing is opened until the first call that
// needs the database.
IOS6MessageDb::IOS6MessageDb(const QDir& folder, const QString& mobileCountryCode, bool upgrade)
    : databaseFolder(folder),
      fileRelayDir(folder.absoluteFilePath(QStringLiteral("file-relay"))),
      contactsIndex(folder, mobileCountryCode),
      recycleDb(folder.absoluteFilePath(QStringLiteral("recycle.db"))),
      countryDb(mobileCountryCode),
      smsDbPath(fileRelayDir.absoluteFilePath(QLatin1String(kSmsDbRelative))),
      upgradeSchema(upgrade) {}

// Defaulted; members release their own resources.
IOS6MessageDb::~IOS6MessageDb() = default;

// open() returns early while a database is open, so a new path is used only by an open() after
// close().
void IOS6MessageDb::setPath(const QString& path) { smsDbPath = path; }

// ---------------------------------------------------------------- opening

void IOS6MessageDb::open() {
    // Already open: return at once, which makes the open() at the top of every accessor cheap.
    if (isOpen())
        return;
    try {
        if (QFileInfo::exists(smsDbPath))
            openExisting();
        else
            createNew();
        // Functions are registered before anything else runs statements, so schema triggers that
        // call them can fire during later writes.
        registerFunctions();
        readTables();
    } catch (...) {
        // A failed step closes the handle and resets all cached schema facts, so nothing stale
        // survives, then rethrows the original exception.
        close();
        tableSql.clear();
        tableColumns.clear();
        has = Columns();
        throw;
    }
}

void IOS6MessageDb::openExisting() {
    // Opens without Create: the file is known to exist here.
    openThrow(smsDbPath, Sqlite3DB::ReadWrite);
    Sqlite3Cursor c = queryThrow("select count(*) from sqlite_master where type='table'");
    // A file with zero tables gets the schema and skips the upgrade, because the script's layout
    // already has every column.
    if (c.moveNext() && c.getInt64(0) == 0) {
        // A 0-byte file, or one whose creation never finished: nothing of
        // anyone's is in it, so it gets the schema now.
        qWarning() << "message database without tables, creating its schema:" << smsDbPath;
        createSchema();
        return;
    }
    // Only a database constructed with upgrade set gains the missing columns; otherwise its layout
    // is read as it stands.
    if (upgradeSchema)
        upgrade();
}

void IOS6MessageDb::createNew() {
    // The parent folders are created first, so that a database under a new file-relay tree can be
    // created.
    QDir().mkpath(QFileInfo(smsDbPath).absolutePath());  // a failure shows in the open below
    openThrow(smsDbPath, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    try {
        createSchema();
    } catch (...) {
        close();
        // Deleting the file and its journal means the next open() finds no file and runs createNew
        // again, instead of opening a half-built database.
        QFile::remove(smsDbPath);
        QFile::remove(smsDbPath + QLatin1String("-journal"));
        throw;
    }
}

void IOS6MessageDb::createSchema() {
    // The whole script runs in one transaction and commits only after exec reports success; a
    // failure throws before commit.
    TransactionGuard tx(*this);
    QString error;
    if (exec(schemaScript(), error) != 0)
        throw utf8Error(QStringLiteral("create IOS6MessageDb error. %1").arg(error));
    tx.commit();
}

namespace {

// Reads the name and SQL of every trigger in the main schema in rowid order, which is the order
// they were stored.
QList<IOS6MessageDb::StoredTrigger> storedTriggers(Sqlite3DB& db) {
    QList<IOS6MessageDb::StoredTrigger> out;
    Sqlite3Cursor c =
        db.queryThrow(Sqlite3Sql("select name, sql from main.sqlite_master where type='trigger' order by rowid"));
    while (c.moveNext())
        out.append({c.getText(0), c.getText(1)});
    return out;
}

// Drops each listed trigger by its quoted name; executeThrow throws on the first failure.
void dropTriggers(Sqlite3DB& db, const QList<IOS6MessageDb::StoredTrigger>& triggers) {
    for (const IOS6MessageDb::StoredTrigger& t : triggers)
        db.executeThrow(Sqlite3Sql(QStringLiteral("drop trigger main.%1").arg(quoteIdentifier(t.name))));
}

}  // namespace

// Replaces the database's triggers with the script's versions of the same names. The script runs
// into a throwaway in-memory database to get its trigger text. Then every stored trigger is
// dropped, and each is recreated only when the script has one of that name, compared ignoring
// case. The original list is returned in the form restoreTriggers takes, so a caller can put it
// back afterwards.
QList<IOS6MessageDb::StoredTrigger> IOS6MessageDb::swapInSchemaTriggers() {
    Sqlite3DB schema;
    schema.openThrow(QStringLiteral(":memory:"), ReadWrite | Create);
    QString error;
    if (schema.exec(schemaScript(), error) != 0)
        throw utf8Error(QStringLiteral("create IOS6MessageDb error. %1").arg(error));
    QHash<QString, QString> scriptText;  // SQLite's trigger names ignore case
    for (const StoredTrigger& t : storedTriggers(schema))
        scriptText.insert(t.name.toLower(), t.sql);

    TransactionGuard tx(*this);
    // The stored list is read inside the transaction, so the drop and the returned list match the
    // same state.
    const QList<StoredTrigger> own = storedTriggers(*this);
    dropTriggers(*this, own);
    for (const StoredTrigger& t : own) {
        const auto text = scriptText.constFind(t.name.toLower());
        // A trigger absent from the script stays dropped. A script trigger that fails to build is
        // logged and skipped, so one bad trigger does not stop the rest or the commit.
        if (text != scriptText.cend() && exec(*text, error) != 0)
            qWarning("IOS6MessageDb: trigger %s left out: %s", qUtf8Printable(t.name), qUtf8Printable(error));
    }
    tx.commit();
    return own;
}

// Drops whatever triggers exist now and replays the given SQL texts in list order. Any failure
// throws before commit.
void IOS6MessageDb::restoreTriggers(const QList<StoredTrigger>& triggers) {
    TransactionGuard tx(*this);
    dropTriggers(*this, storedTriggers(*this));
    // One statement each: text after it in a crafted file would otherwise run too.
    for (const StoredTrigger& t : triggers)
        executeThrow(Sqlite3Sql(t.sql));
    tx.commit();
}

// Adds each kUpgrade column the table lacks, inside one transaction. Columns are read once per
// table, and commit is reached only when every statement succeeded.
void IOS6MessageDb::upgrade() {
    TransactionGuard tx(*this);
    QHash<QString, QHash<QString, _SqliteCol>> columns;
    for (const UpgradeStep& step : kUpgrade) {
        const QString table = QString::fromLatin1(step.table);
        // Caches each table's columns on first use; columns added by earlier steps are not
        // re-read, which is fine because each step names a different column.
        if (!columns.contains(table))
            columns.insert(table, lowerCaseColumns(tbInfo(table)));
        if (columns[table].contains(QString::fromLatin1(step.column)))
            continue;
        // Runs one statement and throws with the step's number, the SQL and the SQLite error text.
        auto run = [this](const char* sql, int line) {
            QString error;
            if (exec(QString::fromLatin1(sql), error) != 0)
                throw utf8Error(QStringLiteral("line:%1, sql:%2, error:%3").arg(line).arg(QString::fromLatin1(sql), error));
        };
        run(step.sql, step.line);
        // The index on logic_hash is created only in the same pass that adds the column; a
        // database that already has the column gets neither.
        if (qstrcmp(step.column, "logic_hash") == 0)
            run("CREATE INDEX message_idx_logic_hash ON message(logic_hash);", 164);
    }
    tx.commit();
}

void IOS6MessageDb::registerFunctions() {
    // Registers both names with 1 and 2 arguments respectively, each bound to returnZero.
    for (const auto& [name, args] : {std::pair{"delete_attachment_path", 1}, std::pair{"before_delete_attachment_path", 2}})
        registerFunction(name, args, &returnZero);
}

// Caches, per table, its creating SQL and its columns with lower-cased names, then derives the has
// flags that reads and inserts consult. Every flag is recomputed from scratch on each call.
void IOS6MessageDb::readTables() {
    tableSql.clear();
    tableColumns.clear();
    Sqlite3Cursor c = queryThrow("select name, sql from sqlite_master where type='table'");
    while (c.moveNext())
        tableSql.insert(c.getText(0), c.getText(1));
    for (auto it = tableSql.constBegin(); it != tableSql.constEnd(); ++it)
        tableColumns.insert(it.key(), lowerCaseColumns(tbInfo(it.key())));

    has = Columns();
    const QString message = QStringLiteral("message");
    // One flag per kOptionalMessageColumns entry, indexed by OptionalMessageColumn.
    for (int i = 0; i < 13; ++i)
        has.messageOptional[i] = hasColumn(message, QLatin1String(kOptionalMessageColumns[i]));
    has.logicHash = has.messageOptional[O_logic_hash];
    has.itemType = has.messageOptional[O_item_type];
    const _SqliteCol* last = column(QStringLiteral("chat"), QStringLiteral("_last"));
    // _last counts only when its declared type is integer; otherwise chats() works the last date
    // out from the messages.
    has.chatLast = last && last->isInteger();
    has.chatDisplayName = hasColumn(QStringLiteral("chat"), QStringLiteral("display_name"));
    has.chatGroupId = hasColumn(QStringLiteral("chat"), QStringLiteral("group_id"));
    const _SqliteCol* name = column(QStringLiteral("handle"), QStringLiteral("_ct_name"));
    // The contact name and photo columns count only with text and blob types respectively, so
    // insertHandle never writes into a column of another type.
    has.handleName = name && name->isText();
    const _SqliteCol* photo = column(QStringLiteral("handle"), QStringLiteral("_photo"));
    has.handlePhoto = photo && photo->isBlob();
    has.userInfo = hasColumn(QStringLiteral("attachment"), QStringLiteral("user_info"));
    has.transferName = hasColumn(QStringLiteral("attachment"), QStringLiteral("transfer_name"));
    has.totalBytes = hasColumn(QStringLiteral("attachment"), QStringLiteral("total_bytes"));
}

// ---------------------------------------------------------------- column tests

const _SqliteCol* IOS6MessageDb::column(const QString& table, const QString& name) const {
    // Table names are matched exactly as sqlite_master stores them, and column names ignoring
    // case. Either one missing gives nullptr.
    const auto t = tableColumns.constFind(table);
    if (t == tableColumns.constEnd())
        return nullptr;
    const auto c = t->constFind(name.toLower());
    return c == t->constEnd() ? nullptr : &c.value();
}

// True when readTables saw the column; before a successful open the cache is empty and this is
// false.
bool IOS6MessageDb::hasColumn(const QString& table, const QString& name) const { return column(table, name) != nullptr; }

// Unlike the other flag tests, this also requires an open database, so messages() and
// messageCount() see false if the database has been closed.
bool IOS6MessageDb::hasItemType() const { return isOpen() && has.itemType; }

bool IOS6MessageDb::hasChatLast() const { return has.chatLast; }

// Only ever moves _last forward. Example: stored 100, date 120 sets 120; date 90 matches no row.
// Without an integer _last column it does nothing.
void IOS6MessageDb::updateChatLast(qint64 chatRowid, int date) {
    open();
    if (!hasChatLast())
        return;
    Sqlite3Sql sql("update chat set _last=? where rowid=? and _last < ?");
    sql.addIntParam(date).addInt64Param(chatRowid).addIntParam(date);
    executeThrow(sql);
}

// ---------------------------------------------------------------- reading

void IOS6MessageDb::normaliseHandle(_MsgHandle& handle, QHash<QString, CountryRow>& countries) {
    // The cache is keyed by the upper-cased code, so "us" and "US" share one lookup. An empty code
    // falls back to the current country, whose short name, lower-cased, then fills the empty
    // field. The id is always rewritten in international form.
    const QString code = handle.country.toUpper();
    auto it = countries.find(code);
    if (it == countries.end())
        it = countries.insert(code, code.isEmpty() ? countryDb.currentCountry() : countryDb.findByCode(code));
    if (handle.country.isEmpty())
        handle.country = it->sn.toLower();
    handle.id = it->toInternational(handle.id);
}

// Loads every chat and its participant handles into the store. Chats and handles already present
// by rowid are kept as they are, so repeated calls only add.
void IOS6MessageDb::chats(QSharedPointer<_MsgStore>& store) {
    open();
    try {
        contactsIndex.open();
    } catch (const std::exception&) {
        // Without the index the names come from the database itself.
    }
    _MsgStore* s = store.data();

    const QHash<QString, _SqliteCol> chatCols = tableColumns.value(QStringLiteral("chat"));
    // first is 1 because c.rowid takes position 0 of the select.
    const ColumnPicker cp(chatCols, QStringLiteral("c"), QV_CHAT_COLUMNS, 1);
    Sqlite3Cursor c = queryThrow(QStringLiteral("select c.rowid%1 from chat as c").arg(cp.sql()));
    while (c.moveNext()) {
        const qint64 rowid = c.getInt64(0);
        // An existing chat keeps its fields; its _last may still be updated below.
        if (s->chats.contains(rowid))
            continue;
        auto* chat = new _MsgChat;
        chat->rowid = rowid;
        chat->guid = cp.t(c, C_guid);
        chat->style = cp.i(c, C_style);
        chat->state = cp.i(c, C_state);
        chat->account_id = cp.t(c, C_account_id);
        chat->properties = cp.b(c, C_properties);
        chat->chat_identifier = cp.t(c, C_chat_identifier);
        chat->service_name = cp.t(c, C_service_name);
        chat->room_name = cp.t(c, C_room_name);
        chat->account_login = cp.t(c, C_account_login);
        chat->is_archived = cp.i(c, C_is_archived);
        chat->last_addressed_handle = cp.t(c, C_last_addressed_handle);
        chat->display_name = cp.t(c, C_display_name);
        // Read whenever the column exists, even if not integer; when hasChatLast() is false the
        // query below overwrites it.
        chat->_last = msgDateOfAppleSeconds(cp.i64(c, C_last));
        chat->group_id = cp.t(c, C_group_id);
        s->chats.insert(rowid, chat);
    }

    // With no usable _last column, each chat's last date is the newest date among its joined
    // messages; chats without messages keep the value read above.
    if (!hasChatLast()) {
        Sqlite3Cursor last = queryThrow(
            "select chat_id, max(date) as last from ( select cm.chat_id, m.date from chat_message_join as cm "
            "inner join message as m on cm.message_id=m.rowid ) as tmp group by chat_id");
        while (last.moveNext()) {
            // Rows for chats missing from the store are ignored.
            if (_MsgChat* chat = s->chats.value(last.getInt64(0)))
                chat->_last = msgDateOfAppleSeconds(last.getInt64(1));
        }
    }

    QHash<QString, CountryRow> countries;
    // first is 2: j.chat_id and h.rowid take positions 0 and 1.
    const ColumnPicker hp(tableColumns.value(QStringLiteral("handle")), QStringLiteral("h"), QV_HANDLE_COLUMNS, 2);
    Sqlite3Cursor h = queryThrow(QStringLiteral("select j.chat_id, h.rowid%1 from chat_handle_join as j "
                                                "inner join handle as h on j.handle_id = h.rowid")
                                     .arg(hp.sql()));
    while (h.moveNext()) {
        const qint64 rowid = h.getInt64(1);
        _MsgHandle* handle = s->handles.value(rowid);
        // A handle shared by several chats is built, normalised and named once; later rows only
        // add it as a participant.
        if (!handle) {
            handle = new _MsgHandle;
            handle->rowid = rowid;
            handle->id = hp.t(h, H_id);
            handle->country = hp.t(h, H_country);
            handle->service = hp.t(h, H_service);
            handle->uncanonicalized_id = hp.t(h, H_uncanonicalized_id);
            handle->_ct_name = hp.t(h, H_ct_name);
            handle->_photo = hp.b(h, H_photo);
            s->handles.insert(rowid, handle);
            // Normalising comes before nameHandle, so the contact index sees the international id.
            normaliseHandle(*handle, countries);
            contactsIndex.nameHandle(*handle, "IOS6MessageDb::chats");
        }
        // Participants are keyed by the handle rowid in decimal text, so a repeated join row
        // replaces rather than duplicates.
        if (_MsgChat* chat = s->chats.value(h.getInt64(0)))
            chat->participants.insert(QString::number(rowid), handle);
    }
}

// Loads messages and their attachments into the store, for one chat when chatId is positive and
// otherwise for all chats. It links each one to the chat, sender handle and other handle already
// loaded.
void IOS6MessageDb::messages(QSharedPointer<_MsgStore>& store, qint64 chatId) {
    open();
    // Chats and handles load first, so the links below can find them.
    chats(store);
    _MsgStore* s = store.data();

    // first is 2: j.chat_id and m.rowid take positions 0 and 1.
    const ColumnPicker mp(tableColumns.value(QStringLiteral("message")), QStringLiteral("m"), QV_MESSAGE_COLUMNS, 2);
    QString text = QStringLiteral("select j.chat_id, m.rowid%1 from chat_message_join as j "
                                  "inner join message as m on j.message_id = m.rowid")
                       .arg(mp.sql());
    // Appended to the inner join's ON condition, where it acts as a row filter: messages with
    // item_type 4 are left out. messageCount applies the same test.
    if (hasItemType())
        text += QStringLiteral(" and m.item_type <> 4");
    Sqlite3Sql sql(text);
    // The chat test also joins the ON condition, after the item_type test.
    if (chatId > 0)
        sql.appendSql(QStringLiteral(" and j.chat_id=?")).addInt64Param(chatId);
    Sqlite3Cursor c = queryThrow(sql);
    while (c.moveNext()) {
        const qint64 rowid = c.getInt64(1);
        _MsgMessage* m = s->messages.value(rowid);
        // A message already in the store keeps its fields but is still linked below, so a message
        // joined to two chats appears in both.
        if (!m) {
            m = new _MsgMessage;
            s->messages.insert(rowid, m);
            m->rowid = rowid;
            // sourceRowid records the rowid this message has in the database it was read from.
            m->sourceRowid = rowid;
            m->guid = mp.t(c, M_guid);
            m->text = mp.t(c, M_text);
            m->replace = mp.i(c, M_replace);
            m->service_center = mp.t(c, M_service_center);
            m->handle_id = mp.i64(c, M_handle_id);
            m->subject = mp.t(c, M_subject);
            m->country = mp.t(c, M_country);
            m->attributedBody = mp.b(c, M_attributedBody);
            m->version = mp.i(c, M_version);
            m->type = mp.i(c, M_type);
            m->service = mp.t(c, M_service);
            m->account = mp.t(c, M_account);
            m->account_guid = mp.t(c, M_account_guid);
            m->error = mp.i(c, M_error);
            m->date = msgDateOfAppleSeconds(mp.i64(c, M_date));
            m->date_read = msgDateOfAppleSeconds(mp.i64(c, M_date_read));
            m->date_delivered = msgDateOfAppleSeconds(mp.i64(c, M_date_delivered));
            m->is_delivered = mp.i(c, M_is_delivered);
            m->is_finished = mp.i(c, M_is_finished);
            m->is_emote = mp.i(c, M_is_emote);
            m->is_from_me = mp.i(c, M_is_from_me);
            m->is_empty = mp.i(c, M_is_empty);
            m->is_delayed = mp.i(c, M_is_delayed);
            m->is_auto_reply = mp.i(c, M_is_auto_reply);
            m->is_prepared = mp.i(c, M_is_prepared);
            m->is_read = mp.i(c, M_is_read);
            m->is_system_message = mp.i(c, M_is_system_message);
            m->is_sent = mp.i(c, M_is_sent);
            m->has_dd_results = mp.i(c, M_has_dd_results);
            m->is_service_message = mp.i(c, M_is_service_message);
            m->is_forward = mp.i(c, M_is_forward);
            m->was_downgraded = mp.i(c, M_was_downgraded);
            m->is_archive = mp.i(c, M_is_archive);
            m->cache_has_attachments = mp.i(c, M_cache_has_attachments);
            m->cache_roomnames = mp.t(c, M_cache_roomnames);
            m->was_data_detected = mp.i(c, M_was_data_detected);
            m->was_deduplicated = mp.i(c, M_was_deduplicated);
            m->is_audio_message = mp.i(c, M_is_audio_message);
            m->is_played = mp.i(c, M_is_played);
            m->date_played = msgDateOfAppleSeconds(mp.i64(c, M_date_played));
            m->item_type = mp.i(c, M_item_type);
            m->other_handle = mp.i(c, M_other_handle);
            m->group_title = mp.t(c, M_group_title);
            m->group_action_type = mp.i(c, M_group_action_type);
            m->share_status = mp.i(c, M_share_status);
            m->share_direction = mp.i(c, M_share_direction);
            m->is_expirable = mp.i(c, M_is_expirable);
            m->expire_state = mp.i(c, M_expire_state);
            m->message_action_type = mp.i(c, M_message_action_type);
        }
        // A handle_id with no loaded handle leaves m->handle unset. When the message has no
        // country of its own, it takes the sender's.
        if (_MsgHandle* handle = s->handles.value(m->handle_id)) {
            m->handle = handle;
            if (m->country.isEmpty())
                m->country = handle->country;
        }
        // Only positive other_handle values are looked up.
        if (m->other_handle > 0) {
            if (_MsgHandle* other = s->handles.value(m->other_handle))
                m->otherHandle = other;
        }
        // Messages are keyed in the chat by rowid in decimal text, like participants.
        if (_MsgChat* chat = s->chats.value(c.getInt64(0))) {
            m->chat = chat;
            chat->messages.insert(QString::number(rowid), m);
        }
    }

    // first is 3: message id, attachment id and chat id take positions 0 to 2.
    const ColumnPicker ap(tableColumns.value(QStringLiteral("attachment")), QStringLiteral("a"), QV_ATTACHMENT_COLUMNS, 3);
    Sqlite3Sql asql(QStringLiteral("select ma.message_id, ma.attachment_id, cm.chat_id%1 from message_attachment_join as ma "
                                   "inner join attachment as a on ma.attachment_id=a.rowid "
                                   "inner join chat_message_join as cm on ma.message_id=cm.message_id")
                        .arg(ap.sql()));
    // When chatId is positive, only attachments of that chat's messages are read.
    if (chatId > 0)
        asql.appendSql(QStringLiteral(" and cm.chat_id=?")).addInt64Param(chatId);
    Sqlite3Cursor a = queryThrow(asql);
    while (a.moveNext()) {
        const qint64 rowid = a.getInt64(1);
        _MsgAttachment* att = s->attachments.value(rowid);
        if (!att) {
            att = new _MsgAttachment;
            att->rowid = rowid;
            att->guid = ap.t(a, A_guid);
            att->created_date = msgDateOfAppleSeconds(ap.i64(a, A_created_date));
            att->start_date = msgDateOfAppleSeconds(ap.i64(a, A_start_date));
            att->filename = ap.t(a, A_filename);
            att->uti = ap.t(a, A_uti);
            att->mime_type = ap.t(a, A_mime_type);
            att->transfer_state = ap.i(a, A_transfer_state);
            att->is_outgoing = ap.i(a, A_is_outgoing);
            att->user_info = ap.b(a, A_user_info);
            att->transfer_name = ap.t(a, A_transfer_name);
            att->total_bytes = ap.i64(a, A_total_bytes);
            s->attachments.insert(rowid, att);
        }
        // The local path is worked out again on each row. A name that attachmentLocalPath rejects
        // sets it to empty, and an empty filename leaves it unchanged.
        if (!att->filename.isEmpty())
            att->localPath = attachmentLocalPath(fileRelayDir, att->filename);
        // Attachments of messages not in the store are kept in s->attachments but linked to
        // nothing.
        if (_MsgMessage* m = s->messages.value(a.getInt64(0)))
            m->attachments.insert(QString::number(rowid), att);
    }
}

// Takes every recycled message except those whose guid is still in the live database, then merges
// the rest into the store.
void IOS6MessageDb::loadRecycled(QSharedPointer<_MsgStore>& store) {
    open();
    QList<_RecycledMessage> recycled = recycleDb.recycledMessages();
    recycled.removeIf([this](const _RecycledMessage& m) { return findMessageByGuid(m.guid) != 0; });
    mergeRecycledMessages(store, recycled);
}

// Counts join rows under the same item_type filter as messages(), so a message in two chats counts
// twice. With no row it returns 0.
qint64 IOS6MessageDb::messageCount() {
    open();
    QString text = QStringLiteral(
        "select count(*) from chat_message_join as j inner join message as m on j.message_id = m.rowid");
    if (hasItemType())
        text += QStringLiteral(" and m.item_type <> 4");
    Sqlite3Cursor c = queryThrow(text);
    return c.moveNext() ? c.getInt64(0) : 0;
}

// ---------------------------------------------------------------- attachment paths

QString IOS6MessageDb::attachmentRelativePath(const QString& filename) {
    // Maps a stored attachment name to a path relative to the file-relay folder, or empty when it
    // cannot be used. Examples: "~/Library/SMS/a.jpg" gives "var/mobile/Library/SMS/a.jpg";
    // "/var/mobile/x:y" gives "var/mobile/xy"; "a/../b" and "//x" give empty.
    QString rel = filename;
    // One leading slash is removed, so device paths like /var/mobile/... become relative to
    // file-relay.
    if (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    if (rel.startsWith(QLatin1String("~/")))
        rel.replace(0, 2, QStringLiteral("var/mobile/"));
    // Characters that Windows forbids in file names are removed, not replaced, so the rest of the
    // name survives.
    rel.removeIf([](QChar c) {
        switch (c.unicode()) {
        case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return true;
        default:
            return false;
        }
    });
    // Still absolute after the steps above (for instance a drive letter, or a second leading
    // slash) means the name is rejected.
    if (rel.isEmpty() || QDir::isAbsolutePath(rel))
        return {};
    // Any ".." segment rejects the whole name.
    for (const QStringView part : QStringView(rel).split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return {};
    return rel;
}

// The relative path must also pass isInsideFolder for the root's absolute path before it is joined
// and cleaned; otherwise the result is empty.
QString IOS6MessageDb::attachmentLocalPath(const QDir& root, const QString& filename) {
    const QString rel = attachmentRelativePath(filename);
    if (rel.isEmpty() || !isInsideFolder(root.absolutePath(), rel))
        return {};
    return QDir::cleanPath(root.absoluteFilePath(rel));
}

// ---------------------------------------------------------------- lookups

namespace {
// Value of the first column of the first row, or 0 when the query yields none; callers treat 0 as
// not found.
qint64 firstRowid(Sqlite3DB& db, const Sqlite3Sql& sql) {
    Sqlite3Cursor c = db.queryThrow(sql);
    return c.moveNext() ? c.getInt64(0) : 0;
}
}  // namespace

qint64 IOS6MessageDb::findMessageByGuid(const QString& guid) {
    open();
    return firstRowid(*this, Sqlite3Sql("select rowid from message where guid=?").addTextParam(guid));
}

qint64 IOS6MessageDb::findChatByGuid(const QString& guid) {
    open();
    return firstRowid(*this, Sqlite3Sql("select rowid from chat where guid=?").addTextParam(guid));
}

qint64 IOS6MessageDb::findAttachmentByGuid(const _MsgAttachment& attachment) {
    open();
    return firstRowid(*this, Sqlite3Sql("select rowid from attachment where guid=?").addTextParam(attachment.guid));
}

// Matches on id and service exactly, so the same number over SMS and iMessage gives two different
// rows.
qint64 IOS6MessageDb::findHandle(const _MsgHandle& handle) {
    open();
    return firstRowid(*this, Sqlite3Sql("select rowid from handle where id=? and service=?")
                                 .addTextParam(handle.id)
                                 .addTextParam(handle.service));
}

// True when at least one join row links the pair.
bool IOS6MessageDb::hasChatHandleJoin(qint64 chatRowid, qint64 handleRowid) {
    open();
    Sqlite3Sql sql("select 1 from chat_handle_join where chat_id=? and handle_id=?");
    sql.addInt64Param(chatRowid).addInt64Param(handleRowid);
    return queryThrow(sql).moveNext();
}

// Checks the column before computing the message's hash, so a database without logic_hash costs no
// hashing and returns 0.
qint64 IOS6MessageDb::findMessageByLogicHash(const _MsgMessage& message) {
    open();
    return has.logicHash ? findMessageByLogicHash(message.logicHash()) : 0;
}

// Returns 0 when the database has no logic_hash column, as well as when no row matches.
qint64 IOS6MessageDb::findMessageByLogicHash(const QString& logicHash) {
    open();
    if (!has.logicHash)
        return 0;
    return firstRowid(*this, Sqlite3Sql("select rowid from message where logic_hash=?").addTextParam(logicHash));
}

// ---------------------------------------------------------------- inserts

qint64 IOS6MessageDb::insertHandle(const _MsgHandle& handle) {
    // Optional text fields go in only when non-empty, so the column keeps its default; name and
    // photo go in only when readTables found them with text and blob types.
    open();
    RowInsert row(QStringLiteral("handle"));
    row.add("id", handle.id);
    if (!handle.country.isEmpty())
        row.add("country", handle.country);
    row.add("service", handle.service);
    if (!handle.uncanonicalized_id.isEmpty())
        row.add("uncanonicalized_id", handle.uncanonicalized_id);
    if (has.handleName)
        row.add("_ct_name", handle._ct_name);
    if (has.handlePhoto)
        row.add("_photo", handle._photo);
    return row.run(*this, insertCache);
}

// Writes a message with handle rowids from the caller, not m.handle_id, since rowids differ
// between databases. Optional columns are written only when the layout has them, and some only
// when set.
qint64 IOS6MessageDb::insertMessage(const _MsgMessage& m, qint64 handleRowid, qint64 otherHandleRowid,
                                    const QString& logicHash) {
    open();
    // Built once for all calls.
    static const QString table = QStringLiteral("message");
    const bool* opt = has.messageOptional;
    RowInsert row(table);
    row.add("guid", m.guid);
    row.add("text", m.text);
    row.add("replace", m.replace);
    if (!m.service_center.isEmpty())
        row.add("service_center", m.service_center);
    row.add("handle_id", handleRowid);
    if (!m.subject.isEmpty())
        row.add("subject", m.subject);
    if (!m.country.isEmpty())
        row.add("country", m.country);
    if (!m.attributedBody.isEmpty())
        row.add("attributedBody", m.attributedBody);
    row.add("version", m.version);
    row.add("type", m.type);
    row.add("service", m.service);
    row.add("account", m.account);
    row.add("account_guid", m.account_guid);
    row.add("error", m.error);
    row.add("date", m.date);
    row.add("date_read", m.date_read);
    row.add("date_delivered", m.date_delivered);
    row.add("is_delivered", m.is_delivered);
    row.add("is_finished", m.is_finished);
    row.add("is_emote", m.is_emote);
    row.add("is_from_me", m.is_from_me);
    row.add("is_empty", m.is_empty);
    row.add("is_delayed", m.is_delayed);
    row.add("is_auto_reply", m.is_auto_reply);
    row.add("is_prepared", m.is_prepared);
    row.add("is_read", m.is_read);
    row.add("is_system_message", m.is_system_message);
    row.add("is_sent", m.is_sent);
    row.add("has_dd_results", m.has_dd_results);
    row.add("is_service_message", m.is_service_message);
    row.add("is_forward", m.is_forward);
    row.add("was_downgraded", m.was_downgraded);
    row.add("is_archive", m.is_archive);
    row.add("cache_has_attachments", m.cache_has_attachments);
    row.add("cache_roomnames", m.cache_roomnames);
    row.add("was_data_detected", m.was_data_detected);
    row.add("was_deduplicated", m.was_deduplicated);
    if (opt[O_is_audio_message])
        row.add("is_audio_message", m.is_audio_message);
    if (opt[O_is_played])
        row.add("is_played", m.is_played);
    if (opt[O_date_played])
        row.add("date_played", m.date_played);
    if (opt[O_item_type])
        row.add("item_type", m.item_type);
    // other_handle is written only for a positive rowid, so the column keeps its default
    // otherwise.
    if (opt[O_other_handle] && otherHandleRowid > 0)
        row.add("other_handle", otherHandleRowid);
    if (opt[O_group_title] && !m.group_title.isEmpty())
        row.add("group_title", m.group_title);
    if (opt[O_group_action_type])
        row.add("group_action_type", m.group_action_type);
    if (opt[O_share_status])
        row.add("share_status", m.share_status);
    if (opt[O_share_direction])
        row.add("share_direction", m.share_direction);
    if (opt[O_is_expirable])
        row.add("is_expirable", m.is_expirable);
    if (opt[O_expire_state])
        row.add("expire_state", m.expire_state);
    if (opt[O_message_action_type])
        row.add("message_action_type", m.message_action_type);
    // An empty logicHash argument means the hash is computed from the message itself.
    if (opt[O_logic_hash])
        row.add("logic_hash", logicHash.isEmpty() ? m.logicHash() : logicHash);
    return row.run(*this, insertCache);
}

// The base columns are always written; user_info and transfer_name only when present and
// non-empty, and total_bytes whenever the column exists.
qint64 IOS6MessageDb::insertAttachment(const _MsgAttachment& a) {
    open();
    const QString table = QStringLiteral("attachment");
    RowInsert row(table);
    row.add("guid", a.guid);
    row.add("created_date", a.created_date);
    row.add("start_date", a.start_date);
    row.add("filename", a.filename);
    row.add("uti", a.uti);
    row.add("mime_type", a.mime_type);
    row.add("transfer_state", a.transfer_state);
    row.add("is_outgoing", a.is_outgoing);
    if (has.userInfo && !a.user_info.isEmpty())
        row.add("user_info", a.user_info);
    if (has.transferName && !a.transfer_name.isEmpty())
        row.add("transfer_name", a.transfer_name);
    if (has.totalBytes)
        row.add("total_bytes", a.total_bytes);
    return row.run(*this, insertCache);
}

// Only SMS and iMessage chats are accepted, and the check runs before the database is opened. Each
// non-null participant is found by id and service, inserted when missing, and joined to the new
// chat.
qint64 IOS6MessageDb::insertChat(const _MsgChat& chat) {
    if (chat.service_name != QLatin1String("SMS") && chat.service_name != QLatin1String("iMessage"))
        throw utf8Error(QStringLiteral("IOS6MessageDb::insertChat, invalid chat, service_name:%1").arg(chat.service_name));
    open();
    const QString table = QStringLiteral("chat");
    RowInsert row(table);
    row.add("guid", chat.guid);
    row.add("style", chat.style);
    row.add("state", chat.state);
    if (!chat.account_id.isEmpty())
        row.add("account_id", chat.account_id);
    row.add("chat_identifier", chat.chat_identifier);
    row.add("service_name", chat.service_name);
    if (!chat.room_name.isEmpty())
        row.add("room_name", chat.room_name);
    row.add("account_login", chat.account_login);
    row.add("is_archived", chat.is_archived);
    if (has.chatDisplayName && !chat.display_name.isEmpty())
        row.add("display_name", chat.display_name);
    if (has.chatGroupId)
        row.add("group_id", chat.group_id.isEmpty() ? guidFromBytes(chat.guid.toUtf8()) : chat.group_id);
    const qint64 chatRowid = row.run(*this, insertCache);
    for (const _MsgHandle* participant : chat.participants) {
        if (!participant)
            continue;
        // Reuses an existing handle row, so two chats sharing a participant share one handle.
        qint64 handleRowid = findHandle(*participant);
        if (handleRowid == 0)
            handleRowid = insertHandle(*participant);
        joinChatHandle(chatRowid, handleRowid);
    }
    return chatRowid;
}

// ---------------------------------------------------------------- joins and updates

void IOS6MessageDb::joinChatHandle(qint64 chatRowid, qint64 handleRowid) {
    // "replace into" lets a join be written again; with a uniqueness constraint on the pair the
    // old row is replaced instead of the insert failing.
    open();
    executeThrow(Sqlite3Sql("replace into chat_handle_join(chat_id,handle_id) values(?,?)")
                     .addInt64Param(chatRowid)
                     .addInt64Param(handleRowid));
}

// Same replace behaviour for a chat and message pair.
void IOS6MessageDb::joinChatMessage(qint64 chatRowid, qint64 messageRowid) {
    open();
    executeThrow(Sqlite3Sql("replace into chat_message_join(chat_id,message_id) values(?,?)")
                     .addInt64Param(chatRowid)
                     .addInt64Param(messageRowid));
}

// Same replace behaviour for a message and attachment pair.
void IOS6MessageDb::joinMessageAttachment(qint64 messageRowid, qint64 attachmentRowid) {
    open();
    executeThrow(Sqlite3Sql("replace into message_attachment_join(message_id,attachment_id) values(?,?)")
                     .addInt64Param(messageRowid)
                     .addInt64Param(attachmentRowid));
}

// Overwrites the text unconditionally; a rowid that matches no chat changes nothing and does not
// throw.
void IOS6MessageDb::setLastAddressedHandle(qint64 chatRowid, const QString& handleId) {
    open();
    executeThrow(Sqlite3Sql("update chat set last_addressed_handle=? where rowid=?")
                     .addTextParam(handleId)
                     .addInt64Param(chatRowid));
}

// ---------------------------------------------------------------- deletion

void IOS6MessageDb::deleteMessage(const _MsgMessage& message) {
    // Removes the message row and its chat and attachment join rows by the message's rowid in this
    // database. It then removes its chat only when no message remains joined to it. A message with
    // no chat stops after the three deletes.
    open();
    executeThrow(Sqlite3Sql("DELETE FROM message WHERE rowid=?").addInt64Param(message.rowid));
    executeThrow(Sqlite3Sql("DELETE FROM chat_message_join where message_id=?").addInt64Param(message.rowid));
    executeThrow(Sqlite3Sql("DELETE FROM message_attachment_join where message_id=?").addInt64Param(message.rowid));
    if (!message.chat)
        return;
    const qint64 chatRowid = message.chat->rowid;
    // The subquery is NULL only when no join row for the chat remains, so a chat with other
    // messages survives.
    executeThrow(Sqlite3Sql("DELETE FROM chat WHERE rowid=? and (SELECT 1 from chat_message_join WHERE chat_id=? LIMIT 1) IS NULL")
                     .addInt64Param(chatRowid)
                     .addInt64Param(chatRowid));
    // changes() counts the chat delete just above, so participant links go only when the chat
    // itself went.
    if (changes() > 0) {
        // The chat is gone: so are its participant links, and the schema's
        // trigger removes the handles nothing else refers to.
        executeThrow(Sqlite3Sql("DELETE FROM chat_handle_join WHERE chat_id=?").addInt64Param(chatRowid));
    }
}

// ---------------------------------------------------------------- salvage

namespace {

// True only for the exact texts "SMS" and "iMessage"; case matters.
bool isMessageService(const QVariant& v) {
    const QString s = v.toString();
    return s == QLatin1String("SMS") || s == QLatin1String("iMessage");
}

// Handle layout for carving: rowid key, then id, country, service and uncanonicalized_id. The
// three flags follow the order ios6MessageColumns uses: not null, key, has default.
QList<_SqliteCol> ios6HandleColumns() {
    return {{QStringLiteral("ROWID"), QStringLiteral("INTEGER"), false, true, false},
            {QStringLiteral("id"), QStringLiteral("TEXT"), true, false, false},
            {QStringLiteral("country"), QStringLiteral("TEXT"), false, false, false},
            {QStringLiteral("service"), QStringLiteral("TEXT"), true, false, false},
            {QStringLiteral("uncanonicalized_id"), QStringLiteral("TEXT"), false, false, false}};
}

}  // namespace

// The short layout is the first 38 entries, rowid through was_deduplicated; the long one is all
// 51, adding the optional columns and message_source. The flag of each entry becomes exactly one
// of the three booleans, or none.
QList<_SqliteCol> ios6MessageColumns(bool longLayout) {
    enum Flag { None, NotNull, Default, Key };
    static const struct { const char* name; const char* type; Flag flag; } columns[51] = {
        {"ROWID", "INTEGER", Key}, {"guid", "TEXT", NotNull}, {"text", "TEXT", None},
        {"replace", "INTEGER", Default}, {"service_center", "TEXT", None}, {"handle_id", "INTEGER", Default},
        {"subject", "TEXT", None}, {"country", "TEXT", None}, {"attributedBody", "BLOB", None},
        {"version", "INTEGER", Default}, {"type", "INTEGER", Default}, {"service", "TEXT", None},
        {"account", "TEXT", None}, {"account_guid", "TEXT", None}, {"error", "INTEGER", Default},
        {"date", "INTEGER", None}, {"date_read", "INTEGER", None}, {"date_delivered", "INTEGER", None},
        {"is_delivered", "INTEGER", Default}, {"is_finished", "INTEGER", Default}, {"is_emote", "INTEGER", Default},
        {"is_from_me", "INTEGER", Default}, {"is_empty", "INTEGER", Default}, {"is_delayed", "INTEGER", Default},
        {"is_auto_reply", "INTEGER", Default}, {"is_prepared", "INTEGER", Default}, {"is_read", "INTEGER", Default},
        {"is_system_message", "INTEGER", Default}, {"is_sent", "INTEGER", Default},
        {"has_dd_results", "INTEGER", Default}, {"is_service_message", "INTEGER", Default},
        {"is_forward", "INTEGER", Default}, {"was_downgraded", "INTEGER", Default}, {"is_archive", "INTEGER", Default},
        {"cache_has_attachments", "INTEGER", Default}, {"cache_roomnames", "TEXT", None},
        {"was_data_detected", "INTEGER", Default}, {"was_deduplicated", "INTEGER", Default},
        {"is_audio_message", "INTEGER", Default}, {"is_played", "INTEGER", Default}, {"date_played", "INTEGER", None},
        {"item_type", "INTEGER", Default}, {"other_handle", "INTEGER", Default}, {"group_title", "TEXT", None},
        {"group_action_type", "INTEGER", Default}, {"share_status", "INTEGER", None},
        {"share_direction", "INTEGER", None}, {"is_expirable", "INTEGER", Default},
        {"expire_state", "INTEGER", Default}, {"message_action_type", "INTEGER", Default},
        {"message_source", "INTEGER", Default}};
    QList<_SqliteCol> out;
    // The array's fixed size of 51 and the count of 38 must stay in step with messageFromRow's
    // indexes.
    for (int i = 0; i < (longLayout ? 51 : 38); ++i)
        out.append({QLatin1String(columns[i].name), QLatin1String(columns[i].type), columns[i].flag == NotNull,
                    columns[i].flag == Key, columns[i].flag == Default});
    return out;
}

// Keeps carved rows with at least 38 values whose value at index 11, the service column, is SMS or
// iMessage.
bool ios6MessageRowFilter(const _SqliteRow& row) { return row.values.size() > 37 && isMessageService(row.values[11]); }

// Keeps handle rows with all five values whose service, at index 3, is SMS or iMessage.
bool ios6HandleRowFilter(const _SqliteRow& row) { return row.values.size() > 4 && isMessageService(row.values[3]); }

// Fills a message from carved values in ios6MessageColumns order. Fewer than 38 values, or a
// service other than SMS or iMessage, gives false. Between 38 and 49 values, only the short-layout
// fields are set and the rest keep their defaults.
bool IOS6MessageDb::messageFromRow(const _SqliteRow& row, _MsgMessage& m) {
    const QList<QVariant>& v = row.values;
    if (v.size() < 38)
        return false;
    m.rowid = row.rowid;
    m.guid = v[1].toString();
    m.text = v[2].toString();
    m.replace = v[3].toInt();
    m.service_center = v[4].toString();
    m.handle_id = v[5].toLongLong();
    m.subject = v[6].toString();
    m.country = v[7].toString();
    m.attributedBody = v[8].toByteArray();
    m.version = v[9].toInt();
    m.type = v[10].toInt();
    m.service = v[11].toString();
    // The service is stored before the test, so a rejected row leaves m partly filled; callers
    // must ignore m on false.
    if (!isMessageService(v[11]))
        return false;
    m.account = v[12].toString();
    m.account_guid = v[13].toString();
    m.error = v[14].toInt();
    // Dates go through msgSecondsOfField before conversion, so carved values in any stored form
    // reach one scale.
    m.date = msgDateOfAppleSeconds(msgSecondsOfField(v[15]));
    m.date_read = msgDateOfAppleSeconds(msgSecondsOfField(v[16]));
    m.date_delivered = msgDateOfAppleSeconds(msgSecondsOfField(v[17]));
    // The 17 consecutive flag columns, is_delivered through cache_has_attachments, sit at indexes
    // 18 to 34.
    qint32* const flags[] = {&m.is_delivered, &m.is_finished, &m.is_emote, &m.is_from_me, &m.is_empty,
                             &m.is_delayed, &m.is_auto_reply, &m.is_prepared, &m.is_read, &m.is_system_message,
                             &m.is_sent, &m.has_dd_results, &m.is_service_message, &m.is_forward,
                             &m.was_downgraded, &m.is_archive, &m.cache_has_attachments};
    for (int i = 0; i < 17; ++i)
        *flags[i] = v[18 + i].toInt();
    m.cache_roomnames = v[35].toString();
    m.was_data_detected = v[36].toInt();
    m.was_deduplicated = v[37].toInt();
    // The optional fields need 50 values; message_source at index 50 is never read.
    if (v.size() < 50)
        return true;
    m.is_audio_message = v[38].toInt();
    m.is_played = v[39].toInt();
    m.date_played = msgDateOfAppleSeconds(msgSecondsOfField(v[40]));
    m.item_type = v[41].toInt();
    // Read as 64 bits, then truncated to the 32-bit field.
    m.other_handle = qint32(v[42].toLongLong());
    m.group_title = v[43].toString();
    m.group_action_type = v[44].toInt();
    m.share_status = v[45].toInt();
    m.share_direction = v[46].toInt();
    m.is_expirable = v[47].toInt();
    m.expire_state = v[48].toInt();
    m.message_action_type = v[49].toInt();
    return true;
}

// Fills a handle from a carved row. A non-empty country code unknown to countryDb, or a service
// other than SMS or iMessage, rejects it; the id is rewritten in international form for the row's
// country.
bool IOS6MessageDb::handleFromRow(const _SqliteRow& row, _MsgHandle& h) {
    const QList<QVariant>& v = row.values;
    if (v.size() < 5)
        return false;
    h.rowid = row.rowid;
    h.id = v[1].toString();
    h.country = v[2].toString();
    bool found = false;
    const CountryRow country = countryDb.findByCode(h.country, &found);
    // Only a non-empty unknown code rejects the row; an empty one passes with whatever findByCode
    // returns for it.
    if (!h.country.isEmpty() && !found)
        return false;
    h.id = country.toInternational(h.id);
    h.service = v[3].toString();
    if (!isMessageService(v[3]))
        return false;
    h.uncanonicalized_id = v[4].toString();
    return true;
}

// Runs a recovery pass over the database file for one table and hands each found row to store.
// Rows from freed pages come with carved false. Rows cut from the table's pages with each layout
// in turn come with carved true. All recycle-database writes share one transaction, committed when
// both scans finish.
void IOS6MessageDb::recover(const QString& table, const QList<QList<_SqliteCol>>& layouts,
                            bool (*filter)(const _SqliteRow&), RecoveryProgress* progress,
                            const std::function<void(const _SqliteRow& row, bool carved)>& store) {
    QString ignored;
    exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"), ignored);  // a failure leaves the file as it is
    // The file is read directly, after the checkpoint, rather than through the open SQLite handle.
    Sqlite3File file(smsDbPath);
    file.open();
    recycleDb.open();
    // One transaction on the recycle database for the whole pass keeps its inserts together.
    TransactionGuard tx(recycleDb);
    // Freed-page rows reach store as they are found; the pages returned are then passed to
    // carvePages.
    const QList<int> pages =
        recoveryscan::freedPages(file, progress, [&store](const _SqliteRow& row) { store(row, false); });
    recoveryscan::carvePages(file, *this, table, pages, progress, [&](const _SqlitePage& page) {
        QList<_SqliteRow> rows;
        // Layouts are tried in the order given, and each adds its rows, so a page can yield rows
        // under more than one layout.
        for (const QList<_SqliteCol>& layout : layouts) {
            if (recoveryscan::cancelled(progress))
                break;
            rows += recoveryscan::carve(file, page, layout, filter);
        }
        // Cancellation is checked between layouts and between rows, so a cancelled pass stops
        // mid-page but still reaches the commit.
        for (const _SqliteRow& row : std::as_const(rows)) {
            if (recoveryscan::cancelled(progress))
                break;
            store(row, true);
        }
    });
    tx.commit();
}

// Recovers deleted messages into the recycle database, giving each the identifier and first
// participant of the chat its sender belongs to. A missing database file throws before anything is
// opened or created.
void IOS6MessageDb::recoverDeletedMessages(const QList<_MsgChat*>& chats, RecoveryProgress* progress) {
    if (!QFileInfo::exists(smsDbPath))
        throw utf8Error(QStringLiteral("no message database at %1").arg(smsDbPath));
    open();
    // A sender belongs to the last one-to-one conversation that lists it, and
    // without one to the first group.
    QHash<qint64, const _MsgChat*> chatOf;
    for (const _MsgChat* chat : chats) {
        const bool group = chat->isGroup();
        for (const _MsgHandle* h : chat->participants)
            if (h && (!group || !chatOf.contains(h->rowid)))
                chatOf.insert(h->rowid, chat);
    }
    // The participant with the lowest rowid gives the id; a chat with no non-null participant
    // gives an empty string.
    auto firstParticipant = [](const _MsgChat* chat) {
        const _MsgHandle* first = nullptr;
        for (const _MsgHandle* h : chat->participants)
            if (h && (!first || h->rowid < first->rowid))
                first = h;
        return first ? first->id : QString();
    };
    recover(QStringLiteral("message"), {ios6MessageColumns(true), ios6MessageColumns(false)}, &ios6MessageRowFilter,
            progress, [&](const _SqliteRow& row, bool carved) {
                _MsgMessage m;
                // Rows that do not parse, have a non-zero item_type, or are already in the recycle
                // database are skipped.
                if (!messageFromRow(row, m) || m.item_type != 0 || recycleDb.findMessage(m) != 0)
                    return;
                // Only carved rows are checked against the live database, since a carved row can
                // be a message that still exists.
                if (carved && findMessageByGuid(m.guid) != 0)
                    return;
                if (const _MsgChat* chat = chatOf.value(m.handle_id)) {
                    // Carved rows are stored with source rowid 0; freed-page rows keep their
                    // original rowid.
                    recycleDb.insertMessage(m, chat->chat_identifier, firstParticipant(chat), carved ? 0 : row.rowid);
                } else {
                    // A sender in no given chat is looked up by its source rowid among recycled
                    // handles, and its id is used for both the chat and the participant.
                    const _MsgHandle h = recycleDb.handleBySourceRowid(m.handle_id);
                    recycleDb.insertMessage(m, h.id, h.id, row.rowid);
                }
            });
}

// Recovers deleted handles using the single handle layout. Any row that parses and is not yet
// recycled is stored with its original rowid, whether carved or not. A missing database file
// throws first.
void IOS6MessageDb::recoverDeletedHandles(RecoveryProgress* progress) {
    if (!QFileInfo::exists(smsDbPath))
        throw utf8Error(QStringLiteral("no message database at %1").arg(smsDbPath));
    open();
    recover(QStringLiteral("handle"), {ios6HandleColumns()}, &ios6HandleRowFilter, progress,
            [this](const _SqliteRow& row, bool) {
                _MsgHandle h;
                if (handleFromRow(row, h) && recycleDb.findHandle(h) == 0)
                    recycleDb.insertHandle(h, row.rowid);
            });
}
