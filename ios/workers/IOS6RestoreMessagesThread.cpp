#include "IOS6RestoreMessagesThread.h"

#include "BackupTransaction.h"
#include "RestoreMergeItem.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "ios/backup/mbdb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "shell/base/ProgressForm.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <stdexcept>

namespace {

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kMediaDomain = QStringLiteral("MediaDomain");
const QString kMessageDbPath = QStringLiteral("Library/SMS/sms.db");
// Chats made up for messages whose conversation is not known lie at or below this.
constexpr qint64 kUnknownChatLimit = -2047483647;

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

void removeDatabaseFiles(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The handle's row in the work database, inserted when missing, and joined to chat.
qint64 joinedHandle(IOS6MessageDb& db, qint64 chat, const _MsgHandle& handle) {
    qint64 h = db.findHandle(handle);
    if (h == 0) {
        h = db.insertHandle(handle);
        db.joinChatHandle(chat, h);
    } else if (!db.hasChatHandleJoin(chat, h)) {
        db.joinChatHandle(chat, h);
    }
    return h;
}

void writeDeviceMessage(IOS6MessageDb& db, const Sqlite3Row& row, const QHash<QString, QList<qint64>>& chats,
                        const QHash<QString, QList<qint64>>& attachments) {
    const QString guid = row.column(QStringLiteral("guid")).toString();
    qint64 r = db.findMessageByGuid(guid);
    if (r == 0)
        r = db.insertRow(row, QStringLiteral("message"), {QStringLiteral("rowid")});
    for (qint64 chat : chats.value(guid))
        db.joinChatMessage(chat, r);
    for (qint64 attachment : attachments.value(guid))
        db.joinMessageAttachment(r, attachment);
}

void writeChosenMessage(IOS6MessageDb& db, const _MsgMessage& m) {
    const _MsgChat& chat = *m.chat;
    qint64 c = db.findChatByGuid(chat.guid);
    if (c == 0)
        c = db.insertChat(chat);
    const qint64 h = m.handle ? joinedHandle(db, c, *m.handle) : 0;
    qint64 r = db.findMessageByGuid(m.guid);
    if (r == 0) {
        const qint64 o = m.otherHandle ? joinedHandle(db, c, *m.otherHandle) : 0;
        r = db.insertMessage(m, h, o, QString());
        db.joinChatMessage(c, r);
        db.updateChatLast(c, m.date);
    }
    if (chat.participants.size() > 1 && m.handle)
        db.setLastAddressedHandle(c, m.handle->id);
    for (const _MsgAttachment* attachment : m.attachmentIds()) {
        qint64 a = db.findAttachmentByGuid(*attachment);
        if (a == 0)
            a = db.insertAttachment(*attachment);
        db.joinMessageAttachment(r, a);
    }
}

// Message guid to the chat or attachment ids joined to it on the device.
QHash<QString, QList<qint64>> idsByGuid(IOS6MessageDb& db, const QString& sql, const QString& idColumn) {
    QHash<QString, QList<qint64>> ids;
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql(sql));
    while (c.moveNext())
        ids[c.getText(QStringLiteral("guid"))].append(c.getInt64(idColumn));
    return ids;
}

// The attachment's path in the backup ("Library/..."), or empty when its file
// must not go into the backup: no "Library/" in its name, a "." or ".." part,
// or a local file that is not a regular file below a "file-relay" folder of
// a message database.
QString attachmentBackupPath(const _MsgAttachment& attachment) {
    const QFileInfo local(attachment.localPath);
    if (attachment.localPath.isEmpty() || !local.isFile())
        return {};
    const qsizetype at = attachment.filename.indexOf(QLatin1String("Library/"));
    if (at < 0)
        return {};
    const QString path = attachment.filename.mid(at);
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            qWarning() << "IOS6RestoreMessagesThread: attachment path refused:" << path;
            return {};
        }
    // Resolved, so that no link leads the copy out of the message folder.
    const QString canonical = local.canonicalFilePath();
    const qsizetype relay = canonical.lastIndexOf(QLatin1String("/file-relay/"));
    if (relay < 0) {
        qWarning() << "IOS6RestoreMessagesThread: attachment outside its message folder:" << canonical;
        return {};
    }
    return path;
}

}  // namespace

IOS6RestoreMessagesThread::IOS6RestoreMessagesThread(const QString& mobileCountryCode,
                                                     const QList<_MsgMessage*>* messages, IOS6MessageDb* cachedDb,
                                                     const QDir& backupFolder, ProgressForm* form, QObject* parent)
    : QThread(parent),
      mobileCountryCode_(mobileCountryCode),
      messages_(messages),
      cachedDb_(cachedDb),
      backupFolder_(backupFolder),
      form_(form) {}

IOS6RestoreMessagesThread::~IOS6RestoreMessagesThread() = default;

void IOS6RestoreMessagesThread::run() {
    reportProgress(form_, tr("IDS_MERGING_IOS6_MESSAGES"), 0, QString());
    unknownChatCount = restoredCount = unsupportedCount = 0;

    const QString workPath = cachedDb_->dbPath() + QString::number(QDateTime::currentSecsSinceEpoch());
    cachedDb_->close();
    removeDatabaseFiles(workPath);  // a leftover of an earlier run in the same second
    if (!QFile::copy(cachedDb_->dbPath(), workPath)) {
        reportError(form_, QStringLiteral("copy database to %1 failed.").arg(workPath).toHtmlEscaped());
        return;
    }
    try {
        QList<const _MsgMessage*> withAttachments;
        merge(workPath, withAttachments);
        replaceInBackup(workPath, withAttachments);
    } catch (const std::exception& e) {
        removeDatabaseFiles(workPath);
        // Texts of the database and of the backup's files; the box shows rich text.
        reportError(form_, QString::fromUtf8(e.what()).toHtmlEscaped());
        return;
    } catch (int) {
        removeDatabaseFiles(workPath);
        return;
    }
    removeDatabaseFiles(workPath);
    reportSuccess(form_, QString());
}

void IOS6RestoreMessagesThread::merge(const QString& workPath, QList<const _MsgMessage*>& withAttachments) {
    IOS6MessageDb work(cachedDb_->folder(), mobileCountryCode_, false);
    work.setPath(workPath);
    work.open();
    for (const char* sql :
         {"delete from attachment", "delete from chat", "delete from handle", "delete from message",
          "delete from message_attachment_join", "delete from chat_message_join", "delete from chat_handle_join",
          "update sqlite_sequence set seq=0 where name in ('handle', 'chat', 'message', 'attachment')", "vacuum"})
        work.executeThrow(Sqlite3Sql(QString::fromLatin1(sql)));

    work.beginTransaction();
    try {
        for (const char* table : {"chat", "handle", "chat_handle_join", "attachment"}) {
            for (Sqlite3Row& row : cachedDb_->selectAll(QString::fromLatin1(table))) {
                if (qstrcmp(table, "chat") == 0)
                    row[row.keyOf(QStringLiteral("properties"))] = QVariant();
                work.insertRow(row, QString::fromLatin1(table));
            }
        }
        const QHash<QString, QList<qint64>> attachments = idsByGuid(
            *cachedDb_,
            QStringLiteral("select ma.*, m.guid from message_attachment_join as ma inner join message as m on "
                           "ma.message_id=m.rowid"),
            QStringLiteral("attachment_id"));
        const QHash<QString, QList<qint64>> chats = idsByGuid(
            *cachedDb_,
            QStringLiteral("select cm.*, m.guid from chat_message_join as cm inner join message as m on "
                           "cm.message_id=m.rowid"),
            QStringLiteral("chat_id"));
        const QList<Sqlite3Row> deviceRows = cachedDb_->selectAll(QStringLiteral("message"));
        cachedDb_->close();

        QList<RestoreMergeItem> items;
        items.reserve(deviceRows.size() + messages_->size());
        for (const Sqlite3Row& row : deviceRows)
            items.append({row.column(QStringLiteral("rowid")).toLongLong(),
                          qint32(row.column(QStringLiteral("date")).toLongLong()), &row, nullptr, true, false});
        for (const _MsgMessage* m : *messages_) {
            if (!m->chat || m->chat->rowid < kUnknownChatLimit + 1) {
                qDebug("IOS6RestoreMessagesThread skip message with unknown chat.");
                ++unknownChatCount;
                continue;
            }
            if (m->item_type != 0 && !work.hasItemType()) {
                ++unsupportedCount;
                continue;
            }
            ++restoredCount;
            if (!m->attachments.isEmpty())
                withAttachments.append(m);
            items.append({m->sourceRowid, m->date, nullptr, m, false, m->isSalvaged});
        }
        if (unsupportedCount > 0)
            qWarning("IOS6RestoreMessagesThread: %d messages left out: the device keeps no events",
                     int(unsupportedCount));
        if (restoredCount == 0)
            fail(tr("IDS_NO_VALID_MESSAGE_RESTORE_TO_IOS_%1_UNKNOWN_CHAT_MSG").arg(unknownChatCount));

        sortRestoreMerge(items);
        const qsizetype n = items.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (form_ && form_->cancelled())
                throw -1;
            reportProgress(form_, QString(), int(double(i + 1) / double(n) * 99), QString());
            const RestoreMergeItem& item = items[i];
            if (item.fromDevice)
                writeDeviceMessage(work, *item.row, chats, attachments);
            else
                writeChosenMessage(work, *item.message);
        }
        work.endTransaction(true);
    } catch (...) {
        work.endTransaction(false);
        work.close();
        throw;
    }
    work.close();
}

void IOS6RestoreMessagesThread::replaceInBackup(const QString& workPath,
                                                const QList<const _MsgMessage*>& withAttachments) {
    BackupTransaction change(backupFolder_);
    MbdbIndex records = change.readManifest();
    const QString database = change.stageCopy(QString::fromLatin1(kMessageDbFile), workPath);
    // Hash, times and the new size; the record keeps its mode, inode and owner.
    addFileToMbdb(records, database, kHomeDomain, kMessageDbPath);

    for (const _MsgMessage* m : withAttachments) {
        for (const _MsgAttachment* attachment : m->attachmentIds()) {
            const QString path = attachmentBackupPath(*attachment);
            if (path.isEmpty())
                continue;
            const QString name = hashedFileName(kMediaDomain, path);
            if (!change.isStaged(name) && !QFileInfo::exists(backupFolder_.absoluteFilePath(name)))
                change.stageCopy(name, attachment->localPath);
            addFileToMbdb(records, change.contentPath(name), kMediaDomain, path);
        }
    }
    change.stageManifest(records);
    change.commit();
}
