#include "IOS5MessageDb.h"

#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "ios/device/PlistNode.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/messages/RecoveryProgress.h"
#include "ios/messages/Sqlite3File.h"
#include "ios/messages/recoveryscan.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>


#include <stdexcept>

namespace {

const char kSmsDbRelative[] = "var/mobile/Library/SMS/sms.db";
const char kPartsRelative[] = "var/mobile/Library/SMS/Parts";
const char kCopyPrefix[] = "qv-salvage";
const QChar kObjectReplacement(0xFFFC);

// SQL function read(x): 1 when x as an integer is non-zero, else 0.
QVariant sqlRead(const QVariantList& args) { return args.value(0).toLongLong() != 0 ? 1 : 0; }

// Values by column name; a column the row lacks reads as 0 or empty, as
// older layouts lack some columns.
class Col {
public:
    explicit Col(const Sqlite3Cursor& c) : c_(c) {}
    qint64 i64(const char* name) const { return has(name) ? c_.getInt64(QLatin1String(name)) : 0; }
    int i(const char* name) const { return has(name) ? c_.getInt(QLatin1String(name)) : 0; }
    QString t(const char* name) const { return has(name) ? c_.getText(QLatin1String(name)) : QString(); }
    QByteArray b(const char* name) const { return has(name) ? c_.getBlob(QLatin1String(name)) : QByteArray(); }

private:
    bool has(const char* name) const { return c_.hasColumn(QLatin1String(name)); }
    const Sqlite3Cursor& c_;
};
Col col(const Sqlite3Cursor& c) { return Col(c); }

// A database with its "-wal" and "-shm" copied into a temporary folder that
// goes with the object. The copy holds every message: one that a killed run
// left goes with the next.
class PrivateDbCopy {
public:
    explicit PrivateDbCopy(const QString& source) {
        removeDeadProcessTemps(QLatin1String(kCopyPrefix));
        if (!QFileInfo::exists(source))
            fail(QStringLiteral("no message database at %1").arg(source));
        if (!dir_.isValid())
            fail(QStringLiteral("can not make a temporary folder. %1").arg(dir_.errorString()));
        path_ = dir_.filePath(QFileInfo(source).fileName());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString from = source + QLatin1String(suffix), to = path_ + QLatin1String(suffix);
            if (*suffix && !QFileInfo::exists(from))
                continue;
            // Writable whatever the source's mode: the checkpoint writes here.
            if (!QFile::copy(from, to) || !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
                fail(QStringLiteral("copy %1 failed.").arg(from));
        }
    }
    const QString& path() const { return path_; }

private:
    [[noreturn]] static void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

    QTemporaryDir dir_{processTempTemplate(QLatin1String(kCopyPrefix))};
    QString path_;
};

qint64 nowSince2001() { return QDateTime::currentSecsSinceEpoch() - kMsgEpochOffset; }

// The first free row id at or below start in hash (made-up records count
// down inside their range).
template <typename T>
qint64 freeRowid(const QHash<qint64, T*>& hash, qint64 start) {
    qint64 id = start;
    while (hash.contains(id))
        --id;
    return id;
}

// The suffix a part file gets: the text after the last "." of its name when
// that is 1 to 8 letters or digits, else none.
QString partSuffix(const QString& contentLoc) {
    const qsizetype dot = contentLoc.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString suffix = contentLoc.mid(dot + 1);
    if (suffix.isEmpty() || suffix.size() > 8)
        return {};
    for (const QChar c : suffix)
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter())))
            return {};
    return suffix;
}

// The message table of the older layout: 17 columns, 32 with the iMessage
// columns, 33 with the account GUID. Every column but ROWID may be null.
QList<_SqliteCol> ios5MessageColumns(int count) {
    static const char* const names[33][2] = {
        {"ROWID", "INTEGER"}, {"address", "TEXT"}, {"date", "INTEGER"}, {"text", "TEXT"}, {"flags", "INTEGER"},
        {"replace", "INTEGER"}, {"svc_center", "TEXT"}, {"group_id", "INTEGER"}, {"association_id", "INTEGER"},
        {"height", "INTEGER"}, {"UIFlags", "INTEGER"}, {"version", "INTEGER"}, {"subject", "TEXT"},
        {"country", "TEXT"}, {"headers", "BLOB"}, {"recipients", "BLOB"}, {"read", "INTEGER"},
        {"madrid_attributedBody", "BLOB"}, {"madrid_handle", "TEXT"}, {"madrid_version", "INTEGER"},
        {"madrid_guid", "TEXT"}, {"madrid_type", "INTEGER"}, {"madrid_roomname", "TEXT"},
        {"madrid_service", "TEXT"}, {"madrid_account", "TEXT"}, {"madrid_flags", "INTEGER"},
        {"madrid_attachmentInfo", "BLOB"}, {"madrid_url", "TEXT"}, {"madrid_error", "INTEGER"},
        {"is_madrid", "INTEGER"}, {"madrid_date_read", "INTEGER"}, {"madrid_date_delivered", "INTEGER"},
        {"madrid_account_guid", "TEXT"}};
    QList<_SqliteCol> columns;
    for (int i = 0; i < count; ++i)
        columns.append({QLatin1String(names[i][0]), QLatin1String(names[i][1]), false, i == 0, false});
    return columns;
}

bool isZeroOrOne(const QVariant& v) { return quint32(v.toInt()) <= 1; }
bool isUiFlags(const QVariant& v) {
    const int f = v.toInt();
    return f == 0 || f == 4 || f == 5 || f == 6;
}

// The checks of a salvaged row that need no country library: flag values,
// the iMessage columns null on an SMS row, the service word of an iMessage
// row, an SMS address, a positive date not in the future. The carving filter
// applies them too, so a run of null bytes that fits the column types is
// refused there and never hides the record after it.
bool plausibleMessageRow(const QList<QVariant>& v) {
    const qsizetype n = v.size();
    if (n <= 16 || !isZeroOrOne(v[16]) || !isUiFlags(v[10]))
        return false;
    const int madrid = n >= 32 ? v[29].toInt() : 0;
    if (quint32(madrid) > 1)
        return false;
    qint64 date = 0;
    if (madrid == 1) {
        if (v[23].toString() != QLatin1String("Madrid"))
            return false;
        date = msgSecondsOfField(v[2]);
    } else {
        for (qsizetype i = 17; i < qMin<qsizetype>(n, 32); ++i)
            if (i != 29 && !v[i].isNull())
                return false;
        if (v[1].toString().isEmpty())
            return false;
        date = msgDateOfUnixSeconds(msgSecondsOfField(v[2]));
    }
    return date > 0 && date <= nowSince2001();
}

}  // namespace

bool ios5MessageRowFilter(const _SqliteRow& row) { return plausibleMessageRow(row.values); }

IOS5MessageDb::IOS5MessageDb(const QDir& folder, const QString& mobileCountryCode)
    : fileRelayDir(folder.absoluteFilePath(QStringLiteral("file-relay"))),
      contactsIndex(folder, mobileCountryCode),
      recycleDb(folder.absoluteFilePath(QStringLiteral("recycle.db"))),
      countryDb(mobileCountryCode),
      smsDbPath(fileRelayDir.absoluteFilePath(QLatin1String(kSmsDbRelative))) {}

IOS5MessageDb::~IOS5MessageDb() = default;

void IOS5MessageDb::open() {
    if (isOpen())
        return;
    try {
        // A device's database: read, never written.
        openThrow(smsDbPath, Sqlite3DB::ReadOnly);
        registerFunction("read", 1, &sqlRead);
        tableSql.clear();
        Sqlite3Cursor c = queryThrow("select name, sql from sqlite_master where type='table'");
        while (c.moveNext())
            tableSql.insert(c.getText(0), c.getText(1));
    } catch (...) {
        close();
        tableSql.clear();
        throw;
    }
}

const CountryRow& IOS5MessageDb::countryOf(const QString& code) {
    const QString key = code.toUpper();
    auto it = countries.find(key);
    if (it == countries.end())
        it = countries.insert(key, key.isEmpty() ? countryDb.currentCountry() : countryDb.findByCode(key));
    return *it;
}

QString IOS5MessageDb::smsGuid(qint64 rowid, qint64 unixDate, const QString& address) {
    return guidFromBytes(QStringLiteral("sms5:%1:%2:%3").arg(rowid).arg(unixDate).arg(address).toUtf8());
}

// ---------------------------------------------------------------- conversations

void IOS5MessageDb::chats(QSharedPointer<_MsgStore>& store) {
    open();
    try {
        contactsIndex.open();
    } catch (const std::exception&) {
        // Without the index the chats are read without names and photos.
    }
    _MsgStore* s = store.data();

    Sqlite3Cursor g = queryThrow(
        "select g.*,m.date-978307200 as last_date from msg_group as g inner join message as m on g.newest_message=m.rowid");
    while (g.moveNext()) {
        const qint64 id = col(g).i64("rowid");
        if (s->chats.contains(id))
            continue;
        auto* chat = new _MsgChat;
        chat->rowid = id;
        chat->_last = msgDateOfAppleSeconds(col(g).i64("last_date"));
        chat->guid = QStringLiteral("SMS;-;") + QString::number(col(g).i("hash"));
        chat->chat_identifier = QStringLiteral("unknown");
        s->chats.insert(id, chat);
    }

    Sqlite3Cursor gm = queryThrow("select * from group_member");
    while (gm.moveNext()) {
        _MsgChat* chat = s->chats.value(col(gm).i64("group_id"));
        if (!chat)
            continue;
        const qint64 hid = col(gm).i64("rowid");
        _MsgHandle* handle = s->handles.value(hid);
        if (!handle) {
            handle = new _MsgHandle;
            handle->rowid = hid;
            handle->country = col(gm).t("country");
            handle->service = QStringLiteral("SMS");
            handle->id = countryOf(handle->country).toInternational(col(gm).t("address"));
            contactsIndex.nameHandle(*handle, "IOS5MessageDb::chats");
            s->handles.insert(hid, handle);
        }
        if (chat->participants.contains(handle->id))
            continue;
        if (chat->participants.isEmpty()) {
            chat->chat_identifier = handle->id;
            chat->guid = QStringLiteral("SMS;-;") + handle->id;
            chat->style = 45;
        } else if (chat->participants.size() == 1) {
            chat->chat_identifier = makeGroupChatIdentifier(chat->guid);
            chat->guid = QStringLiteral("SMS;+;") + chat->chat_identifier;
            chat->room_name = chat->chat_identifier;
            chat->style = 43;
            chat->account_id = guidFromBytes(chat->guid.toUtf8());
        }
        chat->participants.insert(handle->id, handle);
    }

    if (tableSql.contains(QStringLiteral("madrid_chat")))
        readIMessageChats(s);
}

void IOS5MessageDb::readIMessageChats(_MsgStore* s) {
    const CountryRow& current = countryDb.currentCountry();
    QHash<QString, _MsgChat*> byIdentifier;
    Sqlite3Cursor c = queryThrow("select * from madrid_chat");
    while (c.moveNext()) {
        const qint64 id = -col(c).i64("rowid");
        if (s->chats.contains(id))
            continue;
        const PlistNode participants = PlistNode::fromData(
            col(c).b("participants"), QStringLiteral("the participants of chat %1 in %2").arg(-id).arg(smsDbPath));
        const int n = participants.isArray() ? participants.arraySize() : 0;
        auto* chat = new _MsgChat;
        chat->rowid = id;
        chat->chat_identifier = current.toInternational(col(c).t("chat_identifier"));
        chat->guid = (n > 1 ? QStringLiteral("iMessage;+;") : QStringLiteral("iMessage;-;")) + chat->chat_identifier;
        chat->style = col(c).i("style");
        chat->state = col(c).i("state");
        chat->account_id = col(c).t("account_id");
        chat->service_name = QStringLiteral("iMessage");
        chat->account_login = col(c).t("account_login");
        s->chats.insert(id, chat);
        byIdentifier.insert(chat->chat_identifier, chat);
        for (int i = 0; i < n; ++i) {
            auto* handle = new _MsgHandle;
            handle->rowid = freeRowid(s->handles, -(qint64(s->handles.size()) + 1));
            handle->service = QStringLiteral("iMessage");
            handle->id = current.toInternational(participants.at(i).toString());
            contactsIndex.nameHandle(*handle, "IOS5MessageDb::chats");
            s->handles.insert(handle->rowid, handle);
            chat->participants.insert(handle->id, handle);
        }
    }
    for (const char* column : {"madrid_roomname", "madrid_handle"}) {
        Sqlite3Cursor last = queryThrow(QStringLiteral("select %1,max(date) as last_date from message group by %1 "
                                                       "having %1 is not null and %1 <> ''")
                                            .arg(QLatin1String(column)));
        while (last.moveNext())
            if (_MsgChat* chat = byIdentifier.value(last.getText(0)))
                chat->_last = msgDateOfAppleSeconds(last.getInt64(1));
    }
}

// ---------------------------------------------------------------- messages

void IOS5MessageDb::messages(QSharedPointer<_MsgStore>& store, qint64 chatId) {
    open();
    chats(store);
    _MsgStore* s = store.data();

    QHash<QString, _MsgChat*> byIdentifier;
    for (_MsgChat* chat : allChats(store))
        byIdentifier.insert(chat->chat_identifier, chat);
    const CountryRow& current = countryDb.currentCountry();
    const bool hasAttachments = tableSql.contains(QStringLiteral("madrid_attachment"));

    Sqlite3Sql sql("select m.* from message as m");
    if (chatId > 0)
        sql.appendSql(QStringLiteral(" where m.group_id=?")).addInt64Param(chatId);
    else if (chatId < 0)
        sql.appendSql(QStringLiteral(" inner join madrid_chat as c on (m.madrid_roomname=c.chat_identifier or "
                                     "m.madrid_handle=c.chat_identifier) and c.rowid=?"))
            .addInt64Param(-chatId);
    QSet<qint64> added;
    Sqlite3Cursor c = queryThrow(sql);
    while (c.moveNext()) {
        const qint64 id = col(c).i64("rowid");
        if (s->messages.contains(id))
            continue;
        auto* m = new _MsgMessage;
        s->messages.insert(id, m);
        added.insert(id);
        m->rowid = m->sourceRowid = id;
        m->text = col(c).t("text");
        m->service_center = col(c).t("svc_center");
        m->subject = col(c).t("subject");
        m->country = col(c).t("country");
        m->version = 10;
        m->is_finished = m->is_prepared = m->is_read = m->is_sent = m->was_data_detected = 1;
        const bool iMessage = col(c).i64("is_madrid") != 0;
        if (!iMessage) {
            const qint64 unixDate = col(c).i64("date");
            const QString address = col(c).t("address");
            m->guid = smsGuid(id, unixDate, address);
            m->service = QStringLiteral("SMS");
            m->account = QStringLiteral("e:");
            m->date = m->date_read = m->date_delivered = msgDateOfUnixSeconds(unixDate);
            m->is_from_me = col(c).i("flags") == 3 ? 1 : 0;
            _MsgChat* chat = s->chats.value(qint64(col(c).i("group_id")));
            if (!chat)
                continue;
            m->chat = chat;
            chat->messages.insert(QString::number(id), m);
            if (chat->participants.size() == 1) {
                m->handle = chat->participants.begin().value();
            } else if (chat->participants.size() > 1 && !m->is_from_me) {
                const QString sender = countryOf(m->country).toInternational(address);
                m->handle = chat->participants.value(sender);
            }
            continue;
        }
        m->guid = col(c).t("madrid_guid");
        m->service = QStringLiteral("iMessage");
        m->account = col(c).t("madrid_account");
        m->account_guid = col(c).t("madrid_account_guid");
        m->error = col(c).i("madrid_error");
        m->date = msgDateOfAppleSeconds(col(c).i64("date"));
        m->date_read = msgDateOfAppleSeconds(col(c).i64("madrid_date_read"));
        m->date_delivered = msgDateOfAppleSeconds(col(c).i64("madrid_date_delivered"));
        m->is_from_me = m->date_delivered > 0 ? 1 : 0;
        const QString h = current.toInternational(col(c).t("madrid_handle"));
        const QString room = col(c).t("madrid_roomname");
        if (_MsgChat* chat = byIdentifier.value(room.isEmpty() ? h : room)) {
            m->chat = chat;
            chat->messages.insert(QString::number(id), m);
            if (chat->participants.size() == 1)
                m->handle = chat->participants.begin().value();
            else if (chat->participants.size() > 1 && !m->is_from_me)
                m->handle = chat->participants.value(h);
        }
        if (hasAttachments)
            readIMessageAttachments(s, m, col(c).b("madrid_attachmentInfo"),
                                    col(c).b("madrid_attributedBody"));
    }
    if (chatId >= 0)
        readMmsParts(s, chatId, added);
}

void IOS5MessageDb::readIMessageAttachments(_MsgStore* s, _MsgMessage* m, const QByteArray& info,
                                            const QByteArray& storedBody) {
    static const QRegularExpression guidPattern(QStringLiteral(
        "[a-zA-Z0-9]{8}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{4}\\-[a-zA-Z0-9]{12}"));
    static const QRegularExpression deviceHome(QStringLiteral("^/var/mobile/"));
    QString text(info.size(), QLatin1Char(' '));
    for (qsizetype i = 0; i < info.size(); ++i) {
        const char b = info[i];
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-')
            text[i] = QLatin1Char(b);
    }
    for (auto it = guidPattern.globalMatch(text); it.hasNext();) {
        const QString guid = it.next().captured(0);
        if (m->attachments.contains(guid))
            continue;
        Sqlite3Cursor a = queryThrow(Sqlite3Sql("select * from madrid_attachment where attachment_guid=?").addTextParam(guid));
        if (!a.moveNext())
            continue;
        const qint64 aid = -col(a).i64("rowid");
        _MsgAttachment* att = s->attachments.value(aid);
        if (!att) {
            att = new _MsgAttachment;
            att->rowid = aid;
            att->guid = col(a).t("attachment_guid");
            att->created_date = msgDateOfAppleSeconds(col(a).i64("created_date"));
            att->start_date = msgDateOfAppleSeconds(col(a).i64("start_date"));
            att->filename = col(a).t("filename").replace(deviceHome, QStringLiteral("~/"));
            att->uti = col(a).t("uti_type");
            att->mime_type = col(a).t("mime_type");
            att->transfer_state = col(a).i("transfer_state");
            att->is_outgoing = col(a).i("is_incoming") == 0 ? 1 : 0;
            if (!att->filename.isEmpty())
                att->localPath = IOS6MessageDb::attachmentLocalPath(fileRelayDir, att->filename);
            s->attachments.insert(aid, att);
        }
        m->attachments.insert(att->guid, att);
        m->attributedBody = m->attachments.size() == 1 ? buildAttributedBody(att->guid) : storedBody;
    }
}

void IOS5MessageDb::readMmsParts(_MsgStore* s, qint64 chatId, const QSet<qint64>& added) {
    Sqlite3Sql sql("select p.*,m.group_id,m.flags as msg_flags from msg_pieces as p inner join message as m "
                   "on p.message_id=m.rowid");
    if (chatId > 0)
        sql.appendSql(QStringLiteral(" and m.group_id=?")).addInt64Param(chatId);
    const QString partsRoot = fileRelayDir.absoluteFilePath(QLatin1String(kPartsRelative));
    Sqlite3Cursor c = queryThrow(sql);
    while (c.moveNext()) {
        const qint64 pid = col(c).i64("rowid");
        if (s->attachments.contains(pid))
            continue;
        const qint64 mid = col(c).i("message_id");
        _MsgMessage* m = s->messages.value(mid);
        if (!m)
            continue;
        const QString ct = col(c).t("content_type");
        const QString loc = col(c).t("content_loc");
        if (ct.isEmpty() || ct.startsWith(QLatin1String("application/"), Qt::CaseInsensitive))
            continue;
        if (ct.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0) {
            // Text parts make no record: only a message this call added takes them.
            if (added.contains(mid))
                m->text = (m->text + QLatin1Char('\n') + QString::fromUtf8(col(c).b("data"))).trimmed();
            continue;
        }
        if (loc.isEmpty())
            continue;

        const qint64 group = col(c).i64("group_id");
        const QString folder = QStringLiteral("%1/%2")
                                   .arg(QString::number(group % 256, 16).rightJustified(2, QLatin1Char('0')),
                                        QString::number(mid % 16).rightJustified(2, QLatin1Char('0')));
        const QString name = QStringLiteral("%1-%2.%3").arg(mid).arg(col(c).i64("part_id")).arg(partSuffix(loc));
        const QString relative = QStringLiteral("%1/%2/%3").arg(QLatin1String(kPartsRelative), folder, name);
        const QByteArray data = col(c).b("data");
        QString absolute;
        if (isInsideFolder(partsRoot, folder + QLatin1Char('/') + name)) {
            absolute = QDir::cleanPath(fileRelayDir.absoluteFilePath(relative));
            if (!data.isEmpty()) {
                QDir().mkpath(QFileInfo(absolute).absolutePath());
                QFile f(absolute);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    f.write(data);
                    f.close();
                }
            }
        }

        auto* att = new _MsgAttachment;
        att->rowid = pid;
        att->guid = guidFromBytes(relative.toUtf8());
        att->created_date = qint32(nowSince2001());
        att->start_date = 0;
        att->filename = QStringLiteral("~/Library/SMS/Attachments/%1/%2/%3/%4")
                            .arg(att->guid.left(2).toLower(), att->guid.mid(2, 2).toLower(), att->guid, loc);
        att->localPath = absolute;
        att->mime_type = ct;
        const QStringList pieces = ct.split(QLatin1Char('/'));
        att->uti = QStringLiteral("public.") + (pieces.size() > 1 ? pieces[1] : QString());
        att->transfer_state = 5;
        att->is_outgoing = col(c).i("msg_flags") == 3 ? 1 : 0;
        att->transfer_name = loc;
        s->attachments.insert(pid, att);

        if (m->attachments.isEmpty()) {
            m->attachments.insert(att->guid, att);
            m->text += kObjectReplacement;
            m->attributedBody = buildAttributedBody(att->guid);
            continue;
        }
        qDebug() << "IOS5MessageDb::messages, clone attachment message.";
        const qint64 cloneId = kMmsCloneBase - pid;
        if (s->messages.contains(cloneId))
            continue;
        auto* clone = new _MsgMessage(*m);
        clone->rowid = cloneId;
        clone->guid = guidFromBytes(QStringLiteral("%1(%2)").arg(att->guid).arg(m->rowid).toUtf8());
        clone->text = QString(kObjectReplacement);
        clone->attachments.clear();
        clone->attachments.insert(att->guid, att);
        clone->attributedBody = buildAttributedBody(att->guid);
        s->messages.insert(cloneId, clone);
    }
}

qint64 IOS5MessageDb::messageCount() {
    open();
    Sqlite3Cursor c = queryThrow("select count(*) from message");
    return c.moveNext() ? c.getInt64(0) : 0;
}

void IOS5MessageDb::loadRecycled(QSharedPointer<_MsgStore>& store) {
    open();
    mergeRecycledMessages(store, recycleDb.recycledMessages());
}

// ---------------------------------------------------------------- salvage

bool IOS5MessageDb::recycledMessageFromRow(const _SqliteRow& row, _RecycledMessage& m) {
    const QList<QVariant>& v = row.values;
    if (!plausibleMessageRow(v))
        return false;
    m.rowid = row.rowid;
    m.replace = v[5].toInt();
    m.text = v[3].toString();
    m.service_center = v[6].toString();
    m.subject = v[12].toString();
    m.country = v[13].toString();
    bool found = false;
    const CountryRow country = countryDb.findByCode(m.country, &found);
    if (!m.country.isEmpty() && !found)
        return false;
    m.version = v[11].toInt();
    m.type = 0;
    m.is_finished = m.is_prepared = m.is_read = m.is_sent = m.was_data_detected = 1;
    m.handle_id = 0;
    // From 32 values on the row carries the iMessage columns (is_madrid at 29).
    if (v.size() >= 32 && v[29].toInt() == 1) {
        m.guid = v[20].toString();
        m.service = QStringLiteral("iMessage");
        m.account = v[24].toString();
        m.account_guid = v.size() > 32 ? v[32].toString() : QString();
        m.error = v[28].toInt();
        m.date = msgDateOfAppleSeconds(msgSecondsOfField(v[2]));
        m.date_read = msgDateOfAppleSeconds(msgSecondsOfField(v[30]));
        m.date_delivered = msgDateOfAppleSeconds(msgSecondsOfField(v[31]));
        m.is_from_me = m.date_delivered > 0 ? 1 : 0;
        m.handle = country.toInternational(v[18].toString());
        const QString room = v[22].toString();
        m.chat_identifier = room.isEmpty() ? m.handle : room;
    } else {
        m.guid = newGuid();
        m.service = QStringLiteral("SMS");
        m.account = QStringLiteral("e:");
        m.error = 0;
        m.date = m.date_read = m.date_delivered = msgDateOfUnixSeconds(msgSecondsOfField(v[2]));
        m.is_from_me = v[4].toInt() == 3 ? 1 : 0;
        m.chat_identifier = m.handle = country.toInternational(v[1].toString());
    }
    return true;
}

void IOS5MessageDb::storeRecycled(const _RecycledMessage& message, qint64 sourceRowid) {
    if (recycleDb.findMessage(message) == 0)
        recycleDb.insertMessage(message, message.chat_identifier, message.handle, sourceRowid);
}

void IOS5MessageDb::recoverDeletedMessages(RecoveryProgress* progress) {
    // Pages still in the write-ahead log are not in the file: a checkpoint
    // moves them there, on a private copy, as the device's files are only read.
    const PrivateDbCopy copy(smsDbPath);
    Sqlite3DB db;
    db.openThrow(copy.path(), Sqlite3DB::ReadWrite);
    QString ignored;
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"), ignored);  // a failure leaves the file as it is
    Sqlite3File file(copy.path());
    file.open();
    recycleDb.open();
    TransactionGuard tx(recycleDb);

    QList<int> pages = recoveryscan::freedPages(file, progress, [this](const _SqliteRow& row) {
        _RecycledMessage m;
        if (recycledMessageFromRow(row, m))
            storeRecycled(m, row.rowid);
    });
    const QList<QList<_SqliteCol>> layouts = {ios5MessageColumns(33), ios5MessageColumns(32), ios5MessageColumns(17)};
    recoveryscan::carvePages(file, db, QStringLiteral("message"), pages, progress, [&](const _SqlitePage& page) {
        QList<_RecycledMessage> found;
        for (const QList<_SqliteCol>& layout : layouts) {
            if (recoveryscan::cancelled(progress))
                break;
            const QList<_SqliteRow> rows = recoveryscan::carve(file, page, layout, &ios5MessageRowFilter);
            bool all = true;
            for (const _SqliteRow& row : rows) {
                _RecycledMessage m;
                if (recycledMessageFromRow(row, m))
                    found.append(m);
                else
                    all = false;
            }
            if (!rows.isEmpty() && all)
                break;
        }
        for (const _RecycledMessage& m : std::as_const(found)) {
            if (recoveryscan::cancelled(progress))
                break;
            storeRecycled(m, m.rowid);
        }
    });
    tx.commit();
}
