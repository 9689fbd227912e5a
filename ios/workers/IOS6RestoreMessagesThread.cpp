#include "IOS6RestoreMessagesThread.h"

#include "RestoreMergeItem.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "ios/backup/BackupTransaction.h"
#include "ios/backup/backupfile.h"
#include "ios/backup/mbdb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "gui/ProgressForm.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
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

// Work copies "<database><seconds>" (with SQLite's companions) of runs that
// were killed: each holds all of the user's messages.
void removeWorkCopies(const QString& database) {
    const QFileInfo info(database);
    static const QRegularExpression digits(QStringLiteral("^\\d+(-journal|-wal|-shm)?$"));
    for (const QString& name : info.dir().entryList({info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        if (digits.match(name.mid(info.fileName().size())).hasMatch())
            QFile::remove(info.dir().absoluteFilePath(name));
}

// Writes the merged messages into the emptied work database. The work copy
// holds only what this run writes, so the rows it wrote answer the lookups by
// guid that the database would; handles and chat joins are looked up once.
class MergeWriter {
public:
    MergeWriter(IOS6MessageDb& db, const QString& copyDeviceMessage) : db_(db), copyDeviceMessage_(copyDeviceMessage) {}

    QHash<QString, QList<qint64>> chatsByGuid;        // device message guid -> its chat ids
    QHash<QString, QList<qint64>> attachmentsByGuid;  // device message guid -> its attachment ids
    QHash<QString, qint64> chats;                      // chat guid -> rowid

    void writeDevice(qint64 deviceRowid, const QString& guid) {
        qint64 r = messages_.value(guid);
        if (r == 0) {
            // Every column but ROWID as on the device, handle_id included.
            db_.executeThrow(Sqlite3Sql(copyDeviceMessage_).addInt64Param(deviceRowid));
            r = db_.lastInsertId();
            messages_.insert(guid, r);
        }
        for (qint64 chat : chatsByGuid.value(guid))
            db_.joinChatMessage(chat, r);
        for (qint64 attachment : attachmentsByGuid.value(guid))
            db_.joinMessageAttachment(r, attachment);
    }

    void writeChosen(const _MsgMessage& m) {
        const _MsgChat& chat = *m.chat;
        qint64 c = chats.value(chat.guid);
        if (c == 0) {
            c = db_.insertChat(chat);
            chats.insert(chat.guid, c);
        }
        const qint64 h = m.handle ? joinedHandle(c, *m.handle) : 0;
        qint64 r = messages_.value(m.guid);
        if (r == 0) {
            const qint64 o = m.otherHandle ? joinedHandle(c, *m.otherHandle) : 0;
            r = db_.insertMessage(m, h, o, QString());
            messages_.insert(m.guid, r);
            db_.joinChatMessage(c, r);
            int& last = chatLast_[c];
            last = std::max(last, m.date);
        }
        if (chat.participants.size() > 1 && m.handle)
            db_.setLastAddressedHandle(c, m.handle->id);
        for (const _MsgAttachment* attachment : m.attachmentIds()) {
            qint64 a = db_.findAttachmentByGuid(*attachment);
            if (a == 0)
                a = db_.insertAttachment(*attachment);
            db_.joinMessageAttachment(r, a);
        }
    }

    // Raises each chat's last date to its newest chosen message.
    void finish() {
        for (auto it = chatLast_.cbegin(); it != chatLast_.cend(); ++it)
            db_.updateChatLast(it.key(), it.value());
    }

private:
    // The handle's row, inserted when missing, and joined to chat.
    qint64 joinedHandle(qint64 chat, const _MsgHandle& handle) {
        const QPair<QString, QString> key(handle.id, handle.service);
        qint64 h = handles_.value(key);
        if (h == 0) {
            h = db_.findHandle(handle);
            if (h == 0) {
                h = db_.insertHandle(handle);
                db_.joinChatHandle(chat, h);
                chatHandles_.insert({chat, h});
            }
            handles_.insert(key, h);
        }
        if (!chatHandles_.contains({chat, h})) {
            if (!db_.hasChatHandleJoin(chat, h))
                db_.joinChatHandle(chat, h);
            chatHandles_.insert({chat, h});
        }
        return h;
    }

    IOS6MessageDb& db_;
    QString copyDeviceMessage_;
    QHash<QString, qint64> messages_;  // guid -> rowid of the messages written
    QHash<QPair<QString, QString>, qint64> handles_;
    QSet<QPair<qint64, qint64>> chatHandles_;
    QHash<qint64, int> chatLast_;
};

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
    unknownChatCount = restoredCount = addedCount = unsupportedCount = 0;

    const QString workPath = cachedDb_->dbPath() + QString::number(QDateTime::currentSecsSinceEpoch());
    cachedDb_->close();
    removeWorkCopies(cachedDb_->dbPath());
    // Under its own name, which the next run sweeps when this one is killed.
    if (!backupfile::copyFile(cachedDb_->dbPath(), workPath)) {
        reportError(form_, QStringLiteral("copy database to %1 failed.").arg(workPath));
        return;
    }
    try {
        QList<const _MsgMessage*> withAttachments;
        merge(workPath, withAttachments);
        replaceInBackup(workPath, withAttachments);
    } catch (const std::exception& e) {
        removeDatabaseFiles(workPath);
        reportError(form_, e);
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
    // The device's own triggers must not run inside the merge, and the
    // device relies on each of them after the restore.
    const QList<IOS6MessageDb::StoredTrigger> deviceTriggers = work.swapInSchemaTriggers();
    // The schema's triggers run inside these statements: Cancel interrupts
    // the statement instead of waiting for the next item.
    const ProgressForm::CancelHook interrupt(form_, [&work] { work.interrupt(); });
    for (const char* sql :
         {"delete from attachment", "delete from chat", "delete from handle", "delete from message",
          "delete from message_attachment_join", "delete from chat_message_join", "delete from chat_handle_join",
          "update sqlite_sequence set seq=0 where name in ('handle', 'chat', 'message', 'attachment')", "vacuum"})
        work.executeThrow(Sqlite3Sql(QString::fromLatin1(sql)));

    // The device's message rows are copied inside SQLite, in merged order.
    QStringList columns;
    for (const _SqliteCol& col : work.tbInfo(QStringLiteral("message")))  // the same table: a copy
        if (col.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
            columns << quoteIdentifier(col.name);
    cachedDb_->close();
    const QString columnList = columns.join(QLatin1Char(','));
    work.executeThrow(Sqlite3Sql(QStringLiteral("attach database ? as device")).addTextParam(cachedDb_->dbPath()));
    MergeWriter writer(work, QStringLiteral("insert into main.message (%1) select %1 from device.message where ROWID=?")
                                 .arg(columnList));

    try {
        TransactionGuard tx(work);
        for (const char* table : {"chat", "handle", "chat_handle_join", "attachment"}) {
            for (Sqlite3Row& row : cachedDb_->selectAll(QString::fromLatin1(table))) {
                if (qstrcmp(table, "chat") == 0) {
                    row[row.keyOf(QStringLiteral("properties"))] = QVariant();
                    writer.chats.insert(row.column(QStringLiteral("guid")).toString(),
                                        row.column(QStringLiteral("rowid")).toLongLong());
                }
                work.insertRow(row, QString::fromLatin1(table));
            }
        }
        writer.attachmentsByGuid = idsByGuid(
            *cachedDb_,
            QStringLiteral("select ma.*, m.guid from message_attachment_join as ma inner join message as m on "
                           "ma.message_id=m.rowid"),
            QStringLiteral("attachment_id"));
        writer.chatsByGuid = idsByGuid(
            *cachedDb_,
            QStringLiteral("select cm.*, m.guid from chat_message_join as cm inner join message as m on "
                           "cm.message_id=m.rowid"),
            QStringLiteral("chat_id"));

        QList<RestoreMergeItem> items;
        // The writer keeps one row per guid, whichever of the copies comes first.
        QSet<QString> guids;
        {
            Sqlite3Cursor c = cachedDb_->queryThrow(Sqlite3Sql("select ROWID, date, guid from message"));
            while (c.moveNext()) {
                items.append({c.getInt64(0), qint32(c.getInt64(1)), c.getText(2), nullptr, true, false});
                guids.insert(items.last().guid);
            }
        }
        cachedDb_->close();
        items.reserve(items.size() + messages_->size());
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
            if (!guids.contains(m->guid)) {
                guids.insert(m->guid);
                ++addedCount;
            }
            if (!m->attachments.isEmpty())
                withAttachments.append(m);
            items.append({m->sourceRowid, m->date, QString(), m, false, m->isSalvaged});
        }
        if (unsupportedCount > 0)
            qWarning("IOS6RestoreMessagesThread: %d messages left out: the device keeps no events",
                     int(unsupportedCount));
        if (restoredCount == 0)
            fail(tr("IDS_NO_VALID_MESSAGE_RESTORE_TO_IOS_%1_UNKNOWN_CHAT_MSG").arg(unknownChatCount));

        sortRestoreMerge(items);
        const qsizetype n = items.size();
        int shown = -1;
        for (qsizetype i = 0; i < n; ++i) {
            if (form_ && form_->cancelled())
                throw -1;
            // A report that would show what the dialog shows already is left out:
            // one per item costs the GUI thread more than the item.
            const int percent = int(double(i + 1) / double(n) * 99);
            if (percent != shown)
                reportProgress(form_, QString(), percent, QString());
            shown = percent;
            const RestoreMergeItem& item = items[i];
            if (item.fromDevice)
                writer.writeDevice(item.sourceRowid, item.guid);
            else
                writer.writeChosen(*item.message);
        }
        writer.finish();
        work.restoreTriggers(deviceTriggers);
        tx.commit();
    } catch (...) {
        work.close();
        throw;
    }
    work.close();
}

void IOS6RestoreMessagesThread::replaceInBackup(const QString& workPath,
                                                const QList<const _MsgMessage*>& withAttachments) {
    BackupTransaction change(backupFolder_);
    if (!change.recoveryNote().isEmpty())
        reportTipsWait(form_, change.recoveryNote());
    MbdbIndex records = change.readManifest();
    change.stageCopy(QString::fromLatin1(kMessageDbFile), workPath);
    // Hash, times and the new size; the record keeps its mode, inode and owner.
    change.addToIndex(records, kHomeDomain, kMessageDbPath);
    // The device's log was read with the cache's copy and is in the new file.
    removeMbdbDatabaseCompanions(records, kHomeDomain, kMessageDbPath);

    for (const _MsgMessage* m : withAttachments) {
        for (const _MsgAttachment* attachment : m->attachmentIds()) {
            const QString path = attachmentBackupPath(*attachment);
            if (path.isEmpty())
                continue;
            const QString name = hashedFileName(kMediaDomain, path);
            if (!change.isStaged(name) && !QFileInfo::exists(backupFolder_.absoluteFilePath(name)))
                change.stageCopy(name, attachment->localPath);
            change.addToIndex(records, kMediaDomain, path);
        }
    }
    change.stageManifest(records);
    change.commit();
}
