#include "ExportMessagesDb.h"

#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

// Chats at or below this rowid stand for a conversation the source no longer has.
constexpr qint64 kPlaceholderChatRowid = -2047483647;

QByteArray fileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

bool sameContent(const QString& a, const QString& b) {
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    const QByteArray da = fileDigest(a);
    return !da.isEmpty() && da == fileDigest(b);
}

// True when folder, with links resolved, still lies inside root.
bool resolvesInside(const QString& root, const QString& folder) {
    const QString r = QFileInfo(root).canonicalFilePath();
    const QString f = QFileInfo(folder).canonicalFilePath();
    return !r.isEmpty() && !f.isEmpty() && (f == r || f.startsWith(r + QLatin1Char('/')));
}

}  // namespace

ExportMessagesDb::ExportMessagesDb(const QDir& folder, const QString& mobileCountryCode)
    : db(folder, mobileCountryCode, true) {}

ExportMessagesDb::~ExportMessagesDb() { close(); }

void ExportMessagesDb::begin() {
    forgetRun();
    db.beginTransaction();
}

void ExportMessagesDb::end() {
    try {
        if (db.inTransaction()) {
            for (auto it = chatLast_.constBegin(); it != chatLast_.constEnd(); ++it)
                db.updateChatLast(it.key(), it.value());
            db.endTransaction(true);
        }
    } catch (...) {
        close();
        throw;
    }
    close();
}

void ExportMessagesDb::close() {
    forgetRun();
    db.close();  // which rolls back a run still open
}

void ExportMessagesDb::forgetRun() {
    chats_.clear();
    handles_.clear();
    chatHandles_.clear();
    chatLast_.clear();
}

qint64 ExportMessagesDb::chatRowid(const _MsgChat& chat) {
    auto it = chats_.constFind(chat.guid);
    if (it != chats_.constEnd())
        return *it;
    qint64 rowid = db.findChatByGuid(chat.guid);
    if (rowid == 0)
        rowid = db.insertChat(chat);
    chats_.insert(chat.guid, rowid);
    return rowid;
}

qint64 ExportMessagesDb::joinedHandle(qint64 chat, const _MsgHandle& handle) {
    const QPair<QString, QString> key(handle.id, handle.service);
    qint64 rowid = handles_.value(key);
    if (rowid == 0) {
        rowid = db.findHandle(handle);
        if (rowid == 0) {
            rowid = db.insertHandle(handle);
            db.joinChatHandle(chat, rowid);
            chatHandles_.insert({chat, rowid});
        }
        handles_.insert(key, rowid);
    }
    if (!chatHandles_.contains({chat, rowid})) {
        if (!db.hasChatHandleJoin(chat, rowid))
            db.joinChatHandle(chat, rowid);
        chatHandles_.insert({chat, rowid});
    }
    return rowid;
}

void ExportMessagesDb::raiseChatLast(qint64 chat, int date) {
    // Kept until end(): the column only ever grows, so one update per chat
    // with the run's newest date leaves it as an update per message would.
    auto it = chatLast_.find(chat);
    if (it == chatLast_.end())
        chatLast_.insert(chat, date);
    else if (*it < date)
        *it = date;
}

void ExportMessagesDb::write(const _MsgMessage& message) {
    db.open();
    if (message.item_type != 0 && !db.hasItemType())
        return;
    if (!message.chat) {
        qDebug() << "IOS6RestoreMessagesThread skip message with empty chat.";
        return;
    }
    if (message.chat->rowid <= kPlaceholderChatRowid) {
        qDebug() << "IOS6RestoreMessagesThread skip message with unknown chat.";
        return;
    }
    const qint64 chat = chatRowid(*message.chat);
    const qint64 handle = message.handle ? joinedHandle(chat, *message.handle) : 0;

    const QString logicHash = message.logicHash();
    qint64 messageRowid = db.findMessageByLogicHash(logicHash);
    if (messageRowid == 0)
        messageRowid = db.findMessageByGuid(message.guid);
    if (messageRowid == 0) {
        const qint64 other = message.otherHandle ? joinedHandle(chat, *message.otherHandle) : 0;
        messageRowid = db.insertMessage(message, handle, other, logicHash);
        db.joinChatMessage(chat, messageRowid);
        if (db.inTransaction())
            raiseChatLast(chat, message.date);
        else
            db.updateChatLast(chat, message.date);  // no run to flush it at end()
    }
    if (message.chat->isGroup() && message.handle)
        db.setLastAddressedHandle(chat, message.handle->id);

    for (const _MsgAttachment* attachment : message.attachmentIds()) {
        if (!attachment)
            continue;
        qint64 attachmentRowid = db.findAttachmentByGuid(*attachment);
        const QString filename = placeFile(*attachment, attachmentRowid == 0);
        if (attachmentRowid == 0) {
            if (filename == attachment->filename) {
                attachmentRowid = db.insertAttachment(*attachment);
            } else {
                _MsgAttachment renamed = *attachment;
                renamed.filename = filename;
                attachmentRowid = db.insertAttachment(renamed);
            }
        }
        db.joinMessageAttachment(messageRowid, attachmentRowid);
    }
}

QString ExportMessagesDb::placeFile(const _MsgAttachment& attachment, bool newRow) {
    const QFileInfo source(attachment.localPath);
    if (attachment.localPath.isEmpty() || !source.isFile())
        return attachment.filename;
    const QString root = db.attachmentRoot().absolutePath();
    QString target = IOS6MessageDb::attachmentLocalPath(db.attachmentRoot(), attachment.filename);
    if (target.isEmpty()) {
        qWarning() << "attachment name leaves the database folder, file not stored:" << attachment.filename;
        return attachment.filename;
    }
    if (QFileInfo(source.absoluteFilePath()).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return attachment.filename;  // the file is already where it belongs

    QString filename = attachment.filename;
    if (QFileInfo::exists(target)) {
        // An existing file is never overwritten. It is this attachment's own
        // file when the row is stored already or the bytes are the same (a
        // file left by an abandoned run); otherwise another attachment of the
        // same name holds it, and this one gets a file of its own.
        if (!newRow || sameContent(source.absoluteFilePath(), target))
            return filename;
        target = uniqueFilePath(target);
        const qsizetype slash = filename.lastIndexOf(QLatin1Char('/'));
        filename = filename.left(slash + 1) + QFileInfo(target).fileName();
        if (IOS6MessageDb::attachmentLocalPath(db.attachmentRoot(), filename) != target) {
            qWarning() << "no free name for attachment" << attachment.filename;
            return attachment.filename;
        }
    }
    const QString folder = QFileInfo(target).absolutePath();
    // Folders are made only below a place that, links resolved, lies inside
    // the root: a link in the tree never gets folders made through it.
    if (!QDir().mkpath(root))
        fail(QStringLiteral("Cannot make the attachment folder %1.").arg(QDir::toNativeSeparators(root)));
    QString made = folder;
    while (!QFileInfo::exists(made) && made.size() > root.size())
        made = QFileInfo(made).absolutePath();
    if (!resolvesInside(root, made)) {
        qWarning() << "attachment folder leaves the database folder, file not stored:" << folder;
        return attachment.filename;
    }
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Cannot make the attachment folder %1.").arg(QDir::toNativeSeparators(folder)));
    if (!resolvesInside(root, folder)) {
        qWarning() << "attachment folder leaves the database folder, file not stored:" << folder;
        return attachment.filename;
    }
    // A message whose file could not be written is not stored: the run fails
    // and rolls back (the disk may be full).
    QFile file(source.absoluteFilePath());
    if (!file.copy(target))
        fail(QStringLiteral("Cannot store the attachment file %1: %2")
                 .arg(QDir::toNativeSeparators(target), file.errorString()));
    return filename;
}
