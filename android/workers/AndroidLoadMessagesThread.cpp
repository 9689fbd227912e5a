/*
 * Loads the phone's SMS and MMS from the "mms2" service into the message cache through writer_,
 * keeping two side tables that tie each stored row to the phone message it came from. load runs
 * exchange inside the writer's transaction, removes rows whose phone message did not come back,
 * and then compacts the file. loadMessage stores a message without parts directly, or asks for its
 * parts and takes each one through receivePart. The phone message's logic hash is its key:
 * parent_hash links every stored row's hash to it, and valid_hash collects the keys seen in this
 * run.
 */
#include "AndroidLoadMessagesThread.h"

#include "android/messagelines.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "ios/messages/MessageSetDelete.h"
#include "gui/ProgressForm.h"

#include <QDebug>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryFile>

namespace {

const QString kSms = QStringLiteral("$sms:");
const QString kAtta = QStringLiteral("$atta:");
const QString kCount = QStringLiteral("$count:");
const QString kBatch = QStringLiteral("$batch:");
const QString kEnd = QStringLiteral("$end:");
const QString kBye = QStringLiteral("$bye:");
// A message row for an attachment part has this one character as its whole text.
constexpr QChar kObjectReplacement(0xFFFC);

// The media type without parameters, lower case.
QString mediaType(const QString& mime) { return mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower(); }

// Parts pass through a file named after the process (processTempTemplate):
// those of a process that no longer runs were left by a killed load.
const QString kPartPrefix = QStringLiteral("qv-part");

}  // namespace

AndroidLoadMessagesThread::AndroidLoadMessagesThread(const AndroidDevice* device, ProgressForm* progress,
                                                     QObject* parent)
    : AndroidLoadThread(device, nullptr, progress, parent), writer_(device->cacheDir(), device->mmc) {}

AndroidLoadMessagesThread::~AndroidLoadMessagesThread() = default;

QString AndroidLoadMessagesThread::attachmentName(const QString& wireName, QSet<QString>& used) {
    QString name = safeFileName(wireName);
    if (name.isEmpty())
        name = QStringLiteral("Unknown2");
    // Two parts of one name would share one attachment guid and one row key,
    // and the second would be lost.
    return uniqueName(name, used);
}

void AndroidLoadMessagesThread::load() {
    // total_ stays -1 when the phone sends no count or a zero count.
    total_ = -1;
    received_ = 0;
    reportProgress(progress, tr("IDS_ANDROID_LOADING_SMS"), 0, QString());
    // Part files left by processes that no longer run are removed before this run makes its own.
    removeDeadProcessTemps(kPartPrefix);
    const auto dropPartFile = qScopeGuard([this] { partFile_.reset(); });
    IOS6MessageDb& db = writer_.database();
    try {
        db.open();
        // Created outside the run's transaction: they stay when the run fails.
        if (!db.tableExists(QStringLiteral("parent_hash"))) {
            db.executeThrow("CREATE TABLE parent_hash(child TEXT, parent TEXT)");
            db.executeThrow("CREATE INDEX idx_parent_hash_child on parent_hash(child)");
            db.executeThrow("CREATE INDEX idx_parent_hash_parent on parent_hash(parent)");
        }
        if (!db.tableExists(QStringLiteral("valid_hash"))) {
            db.executeThrow("CREATE TABLE valid_hash(hash TEXT)");
            db.executeThrow("CREATE INDEX idx_valid_hash on valid_hash(hash)");
        }
        writer_.begin();
        // Emptied after the writer begins, so afterwards it holds only the phone messages seen in
        // this run.
        db.executeThrow("delete from valid_hash");
        exchange();
        // This step needs the complete valid_hash, so it runs after exchange and before the
        // transaction ends.
        removeVanished();
        writer_.end();
    } catch (...) {
        writer_.close();  // nothing of this run stays
        throw;
    }
    // SQLite's VACUUM cannot run inside a transaction, so compaction follows writer_.end() on a
    // fresh open.
    try {
        db.open();
        db.executeThrow("vacuum");
    } catch (const std::exception& e) {
        // The load is committed; a cache that could not be compacted is still whole.
        qWarning() << "vacuum of" << db.dbPath() << "failed:" << e.what();
    }
    db.close();
}

void AndroidLoadMessagesThread::exchange() {
    openService(QStringLiteral("mms2"));
    for (;;) {
        const QString line = readLine();
        if (line.startsWith(kBye))
            break;
        if (line.startsWith(kCount)) {
            // "$count:250" gives 250; "$count:0" is treated like a missing count.
            total_ = countOf(line);
            if (total_ == 0)
                total_ = -1;
        } else if (line.startsWith(kBatch)) {
            loadBatch();
        }
    }
    send(kBye);
}

// Reads until "$end:", then asks for the next batch with "$batch:"; unknown lines are skipped.
void AndroidLoadMessagesThread::loadBatch() {
    for (;;) {
        checkCancelled();
        const QString line = readLine();
        if (line.startsWith(kSms)) {
            ++received_;
            reportItem(received_, total_, QStringLiteral("sms: %1/%2").arg(received_).arg(total_));
            loadMessage(line.mid(kSms.size()));
        } else if (line.startsWith(kEnd)) {
            send(kBatch);
            return;
        }
    }
}

void AndroidLoadMessagesThread::loadMessage(const QString& payload) {
    const std::optional<messagelines::Sms> sms = messagelines::parseSms(payload.split(QLatin1Char(',')));
    // A line that does not parse is skipped without a valid_hash entry, so removeVanished may
    // delete rows an earlier run stored for it.
    if (!sms)
        return;
    IOS6MessageDb& db = writer_.database();

    // The handle and chat live on this stack frame and m points at them, so every store happens
    // before this method returns.
    _MsgHandle handle;
    handle.id = db.countryLibrary().currentCountry().toInternational(sms->address);
    handle.service = QStringLiteral("SMS");
    handle._ct_name = sms->contactName;

    _MsgChat chat;
    chat.guid = QStringLiteral("SMS;-;") + handle.id;
    chat.chat_identifier = handle.id;
    chat.participants.insert(handle.id, &handle);

    _MsgMessage m;
    m.text = sms->body;
    m.subject = sms->subject;
    m.service = QStringLiteral("SMS");
    m.account = QStringLiteral("e:");
    m.date = m.date_read = m.date_delivered = sms->date;
    m.is_from_me = sms->fromMe ? 1 : 0;
    m.is_finished = m.is_prepared = m.is_read = m.is_sent = m.was_data_detected = 1;
    m.other_handle = -1;
    m.handle = &handle;
    m.chat = &chat;

    // Taken before the text is changed for parts, so it stays the key of this phone message across
    // runs; the row guid derives from it.
    const QString phoneHash = m.logicHash();
    m.guid = guidFromBytes(phoneHash.toUtf8());
    bool known = false;
    {
        // known is true when any row was already stored for this phone message.
        Sqlite3Cursor seen =
            db.queryThrow(Sqlite3Sql("select 1 from parent_hash where parent=?").addTextParam(phoneHash));
        known = seen.moveNext();
    }
    // Recorded for known and new messages alike, so removeVanished keeps their rows.
    db.executeThrow(Sqlite3Sql("replace into valid_hash(hash) values(?)").addTextParam(phoneHash));

    if (sms->parts == 0) {
        if (!known)
            store(m, phoneHash);
        return;
    }
    // A known message with parts is answered with "0" and none of its parts are read; the "1"
    // below asks for them.
    if (known) {
        send(QStringLiteral("0"));
        return;
    }
    // The message's own text becomes a row separate from the parts, without attachments.
    if (!m.plainText().isEmpty()) {
        m.attachments.clear();
        m.text = m.plainText();
        store(m, phoneHash);
    }
    send(QStringLiteral("1"));
    QSet<QString> names;
    for (int i = 0; i < sms->parts; ++i)
        receivePart(m, phoneHash, names);
}

// Reads one part: an "$atta:" header, then Base64 lines into the part file until a line starting
// with '.', which is acknowledged. SMIL and untyped parts are then dropped, text/plain becomes a
// text row, and any other type becomes an attachment row.
void AndroidLoadMessagesThread::receivePart(_MsgMessage& m, const QString& phoneHash, QSet<QString>& names) {
    checkCancelled();
    const std::optional<messagelines::PartHeader> header =
        messagelines::parsePartHeader(expectLine(kAtta).mid(kAtta.size()));
    if (!header)
        refuse(QStringLiteral("$atta: command invalid param."));
    const QString mime = header->mime;
    const QString name = attachmentName(header->name, names);

    QTemporaryFile& file = emptyPartFile();
    qint64 bytes = 0;
    for (;;) {
        checkCancelled();
        const QByteArray line = simpleprotocol::readCommandBytes(socket.get(), -1, simpleprotocol::kMaxDataLineBytes);
        if (line.startsWith('.'))
            break;
        const QByteArray data = QByteArray::fromBase64(line);
        if (file.write(data) != data.size())
            refuse(QStringLiteral("Write %1 error. %2").arg(file.fileName(), file.errorString()));
        bytes += data.size();
        // Shown in whole kilobytes: 3000 bytes read give 2 KB.
        reportProgress(progress, QString(), -1, tr("Receiving %1(%L2 KB)").arg(name).arg(bytes / 1024));
        checkCancelled();
    }
    send(QStringLiteral("."));
    // Flushed so the file's content is complete before it is read back or stored.
    if (!file.flush())
        refuse(QStringLiteral("Write %1 error. %2").arg(file.fileName(), file.errorString()));

    const QString type = mediaType(mime);
    if (type.isEmpty() || type == QLatin1String("application/smil"))
        return;  // layout of the parts, not content
    if (type == QLatin1String("text/plain")) {
        if (!file.seek(0))
            refuse(QStringLiteral("Read %1 error. %2").arg(file.fileName(), file.errorString()));
        const QString text = QString::fromUtf8(file.readAll());
        if (text.trimmed().isEmpty())
            return;
        // The part's text replaces the message text, and the guid is derived anew, so each text
        // part gets its own row while phoneHash stays its parent.
        m.attachments.clear();
        m.attributedBody.clear();
        m.text = text;
        m.guid = guidFromBytes(m.logicHash().toUtf8());
        store(m, phoneHash);
        return;
    }

    _MsgAttachment part;
    // The guid comes from the phone message key and the part's name, which attachmentName keeps
    // distinct within one message.
    part.guid = guidFromBytes((phoneHash + name).toUtf8());
    part.created_date = m.date;
    // A guid "ABCD1234" and the name "a.jpg" give
    // "~/Library/SMS/Attachments/ab/cd/ABCD1234/a.jpg".
    part.filename = QStringLiteral("~/Library/SMS/Attachments/%1/%2/%3/%4")
                        .arg(part.guid.left(2).toLower(), part.guid.mid(2, 2).toLower(), part.guid, name);
    part.uti = QStringLiteral("public.") + mime.section(QLatin1Char('/'), 1, 1);
    part.mime_type = mime;
    part.transfer_state = 5;
    part.is_outgoing = m.is_from_me ? 1 : 0;
    part.transfer_name = name;
    // The next part empties this same file, so this path holds the part only until store returns.
    part.localPath = file.fileName();
    m.attachments.clear();
    m.attachments.insert(part.guid, &part);
    m.text = QString(kObjectReplacement);
    m.guid = guidFromBytes(m.logicHash().toUtf8());
    m.attributedBody = buildAttributedBody(part.guid);
    store(m, phoneHash);
    // The record is reused for the next part: it must not point here.
    m.attachments.clear();
}

// One part file serves the whole load: it is created and opened on first use, then emptied and
// rewound before each part.
QTemporaryFile& AndroidLoadMessagesThread::emptyPartFile() {
    if (!partFile_) {
        // Message parts are private: a file only this user can read.
        partFile_ = std::make_unique<QTemporaryFile>(processTempTemplate(kPartPrefix));
        if (!partFile_->open())
            refuse(QStringLiteral("Create %1 error. %2").arg(partFile_->fileName(), partFile_->errorString()));
    }
    if (!partFile_->resize(0) || !partFile_->seek(0))
        refuse(QStringLiteral("Write %1 error. %2").arg(partFile_->fileName(), partFile_->errorString()));
    return *partFile_;
}

void AndroidLoadMessagesThread::store(const _MsgMessage& m, const QString& phoneHash) {
    // Each stored row is linked to its phone message, so removeVanished can later find it by its
    // parent.
    writer_.write(m);
    writer_.database().executeThrow(Sqlite3Sql("replace into parent_hash(child,parent) values(?,?)")
                                        .addTextParam(m.logicHash())
                                        .addTextParam(phoneHash));
}

// Deletes the rows that no phone message seen in this run links to, then drops the links of
// vanished phone messages.
void AndroidLoadMessagesThread::removeVanished() {
    IOS6MessageDb& db = writer_.database();
    // A row that a message still on the phone also gave stays.
    QStringList children;
    // A row linked both to a vanished P1 and to a P2 seen in this run still has P2's link, so it
    // is not selected.
    Sqlite3Cursor gone = db.queryThrow(
        "select distinct child from parent_hash where parent not in (select hash from valid_hash) "
        "and child not in (select child from parent_hash where parent in (select hash from valid_hash))");
    while (gone.moveNext())
        children << gone.getText(0);
    MessageSetDelete deletion(db);
    for (const QString& child : std::as_const(children)) {
        Sqlite3Cursor row = db.queryThrow(Sqlite3Sql("select m.rowid, j.chat_id from message as m left join "
                                                     "chat_message_join as j on j.message_id=m.rowid "
                                                     "where m.logic_hash=? limit 1")
                                              .addTextParam(child));
        if (!row.moveNext())
            continue;
        _MsgChat chat;
        chat.rowid = row.getInt64(1);
        _MsgMessage message;
        message.rowid = row.getInt64(0);
        message.chat = chat.rowid != 0 ? &chat : nullptr;
        qDebug("AndroidLoadMessagesThread, remove old message %lld", message.rowid);
        deletion.remove(message);
    }
    deletion.finish();
    // The kept rows' links to vanished parents go as well; their links to current messages remain.
    db.executeThrow("delete from parent_hash where parent not in (select hash from valid_hash)");
}
