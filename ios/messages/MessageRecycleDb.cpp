/*
 * Keeps the salvaged-message side database and folds its contents into an in-memory message store.
 * open() creates the file with kSchema on first use. The find and read methods call open() first;
 * the insert methods do not, so they need an earlier open. Salvage code writes handles and
 * messages with their source row ids, finds earlier copies by id and service or by guid or
 * content, and relinks messages to conversations. Readers pull every unskipped message with
 * recycledMessages() and pass the list to mergeRecycledMessages, which places each one in an
 * existing or newly made chat of the store under negative row ids.
 */
#include "MessageRecycleDb.h"

#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgStore.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Three tables, each with a src_rowid column linking a row to the database it was salvaged from.
// message also keeps the conversation identifier and sender address as text, and is_skip hides a
// row from recycledMessages(), whose query filters on is_skip = 0.
const char kSchema[] =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0, is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0, has_dd_results INTEGER DEFAULT 0, is_service_message INTEGER DEFAULT 0, is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0, is_archive INTEGER DEFAULT 0, cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT, was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0,chat_identifier TEXT, handle TEXT, src_rowid INTEGER, is_skip INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX message_idx_chat_identifier on message(is_skip, chat_identifier, date);"
    "CREATE INDEX message_idx_chat_date on message(date);"
    "CREATE INDEX message_idx_handle_id on message(handle_id);"
    "CREATE INDEX message_idx_src_rowid on message(src_rowid);"
    "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER, state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, room_name TEXT, account_login TEXT, is_archived INTEGER DEFAULT 0, last_addressed_handle TEXT, display_name TEXT,src_rowid INTEGER);"
    "CREATE INDEX chat_idx_identifier ON chat(chat_identifier);"
    "CREATE INDEX chat_idx_src_rowid ON chat(src_rowid);"
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, src_rowid INTEGER, UNIQUE (id, service));"
    "CREATE INDEX handle_idx_src_rowid ON handle(src_rowid);";

// Built once on the first call and then reused. It matches exactly five dash-separated groups of
// letters or digits, so any letter a to z passes, not just hex digits.
const QRegularExpression& guidShape() {
    static const QRegularExpression re(QStringLiteral(
        "^[a-zA-Z0-9]{8}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{12}$"));
    return re;
}

// The first column of the first result row, or 0 when the query returns no row.
qint64 firstRowid(Sqlite3DB& db, const Sqlite3Sql& sql) {
    Sqlite3Cursor c = db.queryThrow(sql);
    return c.moveNext() ? c.getInt64(0) : 0;
}

// The first id at or below start that neither the store's chats nor its
// handles use, so a made-up pair never replaces (and leaks) a record.
qint64 freePairRowid(const _MsgStore& s, qint64 start) {
    qint64 id = start;
    // Walks down one id at a time and checks chats and handles together, because makeChat gives
    // both the same id. Example: with start -100, a chat at -100 and a handle at -101, the result
    // is -102.
    while (s.chats.contains(id) || s.handles.contains(id))
        --id;
    return id;
}

// Creates a one-to-one chat and its only handle under the same rowid and inserts both into the
// store's maps, which is why callers pick the id with freePairRowid. The guid is service, ";-;"
// and identifier, e.g. "SMS;-;+15550100". _last starts at 0, so the first merged message date sets
// it.
_MsgChat* makeChat(_MsgStore& s, qint64 rowid, const QString& identifier, const QString& service) {
    auto* chat = new _MsgChat;
    chat->rowid = rowid;
    chat->_last = 0;
    chat->guid = service + QStringLiteral(";-;") + identifier;
    chat->chat_identifier = identifier;
    chat->service_name = service;
    s.chats.insert(rowid, chat);
    auto* handle = new _MsgHandle;
    handle->rowid = rowid;
    handle->service = service;
    handle->id = identifier;
    s.handles.insert(rowid, handle);
    chat->participants.insert(identifier, handle);
    return chat;
}

// The comparison ignores case, so "imessage" also counts. Any other service, including an empty
// one, is grouped with SMS by the merge.
bool isIMessage(const QString& service) { return service.compare(QLatin1String("iMessage"), Qt::CaseInsensitive) == 0; }

}  // namespace

MessageRecycleDb::MessageRecycleDb(const QString& path) : dbPath(path) {}

MessageRecycleDb::~MessageRecycleDb() = default;

void MessageRecycleDb::open() {
    // Returns at once when already open. An existing file is opened as it is, with no schema
    // check; only a newly created file gets kSchema, run as one multi-statement script.
    if (isOpen())
        return;
    if (QFileInfo::exists(dbPath)) {
        openThrow(dbPath, Sqlite3DB::ReadWrite);
        return;
    }
    openThrow(dbPath, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    QString error;
    if (exec(QString::fromLatin1(kSchema), error) != 0)
        throw std::runtime_error(QStringLiteral("create MessageRecycleDb error. %1").arg(error).toUtf8().toStdString());
}

qint64 MessageRecycleDb::insertHandle(const _MsgHandle& handle, qint64 sourceRowid) {
    Sqlite3Row row;
    row.insert(QStringLiteral("id"), handle.id);
    row.insert(QStringLiteral("country"), handle.country);
    row.insert(QStringLiteral("service"), handle.service);
    row.insert(QStringLiteral("uncanonicalized_id"), handle.uncanonicalized_id);
    // When sourceRowid is 0 or negative, src_rowid is left out and stays NULL. ROWID comes from
    // the schema's autoincrement.
    if (sourceRowid > 0)
        row.insert(QStringLiteral("src_rowid"), sourceRowid);
    return insertRow(row, QStringLiteral("handle"));
}

qint64 MessageRecycleDb::insertMessage(const _MsgMessage& m, const QString& chatIdentifier, const QString& handle,
                                       qint64 sourceRowid) {
    Sqlite3Row row;
    auto put = [&row](const char* name, const QVariant& value) { row.insert(QLatin1String(name), value); };
    // A guid of any other shape is swapped for newGuid(), so the guid column always receives a
    // value of the 8-4-4-4-12 form.
    put("guid", guidShape().match(m.guid).hasMatch() ? m.guid : newGuid());
    put("text", m.text);
    put("replace", m.replace);
    // Empty optional strings and blobs are left out, so those columns stay NULL instead of holding
    // empty values.
    if (!m.service_center.isEmpty())
        put("service_center", m.service_center);
    put("handle_id", m.handle_id);
    if (!m.subject.isEmpty())
        put("subject", m.subject);
    if (!m.country.isEmpty())
        put("country", m.country);
    if (!m.attributedBody.isEmpty())
        put("attributedBody", m.attributedBody);
    put("version", m.version);
    put("type", m.type);
    put("service", m.service);
    put("account", m.account);
    put("account_guid", m.account_guid);
    put("error", m.error);
    put("date", m.date);
    put("date_read", m.date_read);
    put("date_delivered", m.date_delivered);
    put("is_delivered", m.is_delivered);
    put("is_finished", m.is_finished);
    put("is_emote", m.is_emote);
    put("is_from_me", m.is_from_me);
    put("is_empty", m.is_empty);
    put("is_delayed", m.is_delayed);
    put("is_auto_reply", m.is_auto_reply);
    put("is_prepared", m.is_prepared);
    put("is_read", m.is_read);
    put("is_system_message", m.is_system_message);
    put("is_sent", m.is_sent);
    put("has_dd_results", m.has_dd_results);
    put("is_service_message", m.is_service_message);
    put("is_forward", m.is_forward);
    put("was_downgraded", m.was_downgraded);
    put("is_archive", m.is_archive);
    // Derived from the attachment list, not copied from the message's own cache flag.
    put("cache_has_attachments", m.attachments.isEmpty() ? 0 : 1);
    put("cache_roomnames", m.cache_roomnames);
    put("was_data_detected", m.was_data_detected);
    put("was_deduplicated", m.was_deduplicated);
    // The salvage's conversation identifier and sender address; recycledMessages() returns them as
    // chat_identifier and handle.
    put("chat_identifier", chatIdentifier);
    put("handle", handle);
    if (sourceRowid > 0)
        put("src_rowid", sourceRowid);
    return insertRow(row, QStringLiteral("message"));
}

qint64 MessageRecycleDb::findHandle(const _MsgHandle& handle) {
    open();
    return firstRowid(*this, Sqlite3Sql("select rowid from handle where id=? and service=?")
                                 .addTextParam(handle.id)
                                 .addTextParam(handle.service));
}

qint64 MessageRecycleDb::findMessage(const _MsgMessage& m) {
    open();
    // A row matches by guid, or, when the guid differs, by the same date, direction and text. A
    // copy whose guid was replaced by newGuid() on an earlier insert therefore still matches. The
    // first matching row wins.
    return firstRowid(*this, Sqlite3Sql("select rowid from message where guid=? or (date=? and is_from_me=? and text=?)")
                                 .addTextParam(m.guid)
                                 .addIntParam(m.date)
                                 .addIntParam(m.is_from_me)
                                 .addTextParam(m.text));
}

void MessageRecycleDb::setMessageChat(const _MsgMessage& message, const QString& chatIdentifier, const QString& handle) {
    // Only a row that findMessage locates is updated; a message that is not in the file is
    // ignored, not inserted.
    const qint64 rowid = findMessage(message);
    if (rowid == 0)
        return;
    executeThrow(Sqlite3Sql("update message set chat_identifier=?, handle=? where rowid=?")
                     .addTextParam(chatIdentifier)
                     .addTextParam(handle)
                     .addInt64Param(rowid));
}

_MsgHandle MessageRecycleDb::handleBySourceRowid(qint64 sourceRowid) {
    open();
    _MsgHandle handle;
    // Only the first matching row is read. rowid is taken from src_rowid, so the handle carries
    // the source database's id; country is not read back.
    Sqlite3Cursor c = queryThrow(Sqlite3Sql("select * from handle where src_rowid=?").addInt64Param(sourceRowid));
    if (c.moveNext()) {
        handle.rowid = c.getInt64(QStringLiteral("src_rowid"));
        handle.id = c.getText(QStringLiteral("id"));
        handle.service = c.getText(QStringLiteral("service"));
        handle.uncanonicalized_id = c.getText(QStringLiteral("uncanonicalized_id"));
    }
    return handle;
}

QList<_RecycledMessage> MessageRecycleDb::recycledMessages() {
    open();
    QList<_RecycledMessage> out;
    Sqlite3Cursor c = queryThrow("select * from message where is_skip=0");
    while (c.moveNext()) {
        _RecycledMessage& m = out.emplace_back();
        auto i = [&c](const char* name) { return c.getInt(QLatin1String(name)); };
        auto t = [&c](const char* name) { return c.getText(QLatin1String(name)); };
        // The recycle row id is negated into the kMessageBase range, e.g. recycle row 5 gives
        // -2047483648 - 5 = -2047483653. Chat, handle and attachment links stay empty for
        // mergeRecycledMessages to fill.
        m.rowid = kMessageBase - c.getInt64(QStringLiteral("rowid"));
        m.guid = t("guid");
        m.text = t("text");
        m.replace = i("replace");
        m.service_center = t("service_center");
        m.handle_id = c.getInt64(QStringLiteral("handle_id"));
        m.subject = t("subject");
        m.country = t("country");
        m.attributedBody = c.getBlob(QStringLiteral("attributedBody"));
        m.version = i("version");
        m.type = i("type");
        m.service = t("service");
        m.account = t("account");
        m.account_guid = t("account_guid");
        m.error = i("error");
        m.date = i("date");
        m.date_read = i("date_read");
        m.date_delivered = i("date_delivered");
        m.is_delivered = i("is_delivered");
        m.is_finished = i("is_finished");
        m.is_emote = i("is_emote");
        m.is_from_me = i("is_from_me");
        m.is_empty = i("is_empty");
        m.is_delayed = i("is_delayed");
        m.is_auto_reply = i("is_auto_reply");
        m.is_prepared = i("is_prepared");
        m.is_read = i("is_read");
        m.is_system_message = i("is_system_message");
        m.is_sent = i("is_sent");
        m.has_dd_results = i("has_dd_results");
        m.is_service_message = i("is_service_message");
        m.is_forward = i("is_forward");
        m.was_downgraded = i("was_downgraded");
        m.is_archive = i("is_archive");
        m.cache_has_attachments = i("cache_has_attachments");
        m.cache_roomnames = t("cache_roomnames");
        m.was_data_detected = i("was_data_detected");
        m.was_deduplicated = i("was_deduplicated");
        m.isSalvaged = true;
        m.chat_identifier = t("chat_identifier");
        m.handle = t("handle");
    }
    return out;
}

QList<_MsgHandle> MessageRecycleDb::allHandles() {
    open();
    QList<_MsgHandle> out;
    Sqlite3Cursor c = queryThrow("select * from handle");
    while (c.moveNext()) {
        _MsgHandle& h = out.emplace_back();
        // Unlike handleBySourceRowid, rowid here is the recycle file's own row id, not src_rowid.
        h.rowid = c.getInt64(QStringLiteral("rowid"));
        h.id = c.getText(QStringLiteral("id"));
        h.service = c.getText(QStringLiteral("service"));
        h.uncanonicalized_id = c.getText(QStringLiteral("uncanonicalized_id"));
    }
    return out;
}

// ---------------------------------------------------------------- merging into a store

_MsgChat* addRecycledSmsChat(QSharedPointer<_MsgStore>& store, qint64 rowid, const QString& address) {
    // The service is always SMS; the id is the first free one at or below rowid.
    return makeChat(*store, freePairRowid(*store, rowid), address, QStringLiteral("SMS"));
}

void mergeRecycledMessages(QSharedPointer<_MsgStore>& store, const QList<_RecycledMessage>& messages) {
    _MsgStore& s = *store;
    QHash<QString, _MsgChat*> smsChats;
    QHash<QString, _MsgChat*> iMessageChats;
    // Existing chats are indexed by identifier in two maps split by service, so an SMS and an
    // iMessage conversation with the same identifier stay apart. If two chats share both
    // identifier and service kind, the later one from allChats keeps the map entry.
    for (_MsgChat* chat : allChats(store))
        (isIMessage(chat->service_name) ? iMessageChats : smsChats).insert(chat->chat_identifier, chat);

    for (const _RecycledMessage& r : messages) {
        // Ids the store already holds are skipped, so merging the same list twice adds nothing the
        // second time.
        if (s.messages.contains(r.rowid))
            continue;
        auto* m = new _MsgMessage(static_cast<const _MsgMessage&>(r));
        s.messages.insert(r.rowid, m);
        // The negation makes it positive again: rowid -2047483653 (recycle row 5) gives
        // sourceRowid 2047483653.
        m->sourceRowid = -m->rowid;

        const QString& id = r.chat_identifier;
        _MsgChat* chat = nullptr;
        bool unknown = false;
        // A non-iMessage message with an identifier reuses an SMS chat, or gets one made at
        // kChatBase - handle_id (or the next free id below). The new chat is cached in smsChats,
        // so later messages with the same identifier join it.
        if (!id.isEmpty() && !isIMessage(m->service)) {
            chat = smsChats.value(id);
            if (!chat)
                chat = smsChats[id] = addRecycledSmsChat(store, MessageRecycleDb::kChatBase - m->handle_id, id);
        } else if (!id.isEmpty()) {
            chat = iMessageChats.value(id);
            if (!chat) {
                chat = makeChat(s, freePairRowid(s, MessageRecycleDb::kChatBase - m->handle_id), id,
                                QStringLiteral("iMessage"));
                // A made-up iMessage chat takes the message's account guid when it has the guid
                // shape, and otherwise a guid built from the identifier's UTF-8 bytes.
                chat->account_id = guidShape().match(m->account_guid).hasMatch() ? m->account_guid
                                                                                 : guidFromBytes(id.toUtf8());
                chat->account_login = m->account;
                iMessageChats.insert(id, chat);
            }
        } else {
            unknown = true;
            // Without an identifier, messages are grouped per handle_id under a key such as
            // "unknown7" for handle_id 7, placed at kUnknownChatBase - 7 or the next free id
            // below.
            const QString key = QStringLiteral("unknown%1").arg(m->handle_id);
            chat = smsChats.value(key);
            if (!chat)
                chat = smsChats[key] = addRecycledSmsChat(store, MessageRecycleDb::kUnknownChatBase - m->handle_id, key);
        }

        // _last only grows, so it ends as the newest date among the chat's own value and the
        // merged messages.
        if (m->date > chat->_last)
            chat->_last = m->date;
        // One-to-one and unknown chats take their first participant as the sender, whatever
        // r.handle says; a chat with no participants gives nullptr.
        if (unknown || chat->participants.size() == 1) {
            m->handle = chat->participants.isEmpty() ? nullptr : chat->participants.begin().value();
        } else {
            // A group: the sender is the participant with the message's address.
            for (_MsgHandle* p : std::as_const(chat->participants))
                if (p && p->id == r.handle) {
                    m->handle = p;
                    break;
                }
        }
        m->chat = chat;
        // chat->messages is keyed by the decimal text of the negative rowid, e.g. "-2047483653".
        chat->messages.insert(QString::number(m->rowid), m);
    }
}
