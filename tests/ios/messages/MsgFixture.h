#pragma once
// Message records built in memory for the message database tests: a builder
// that owns every record it makes, so pointers between them stay valid for
// the test's life.
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>
#include <QList>
#include <QString>

#include <deque>

namespace msgfixture {

class Builder {
public:
    _MsgHandle* handle(const QString& id, const QString& service = QStringLiteral("SMS")) {
        auto& h = handles_.emplace_back();
        h.id = id;
        h.service = service;
        return &h;
    }
    // A one-to-one chat with h, or a group of all given handles.
    _MsgChat* chat(const QString& guid, const QList<_MsgHandle*>& members, const QString& service = QStringLiteral("SMS")) {
        auto& c = chats_.emplace_back();
        c.guid = guid;
        c.service_name = service;
        c.chat_identifier = members.size() == 1 ? members[0]->id : makeGroupChatIdentifier(guid);
        for (_MsgHandle* h : members)
            c.participants.insert(h->id, h);
        return &c;
    }
    _MsgMessage* message(_MsgChat* chat, _MsgHandle* from, int date, const QString& text, bool fromMe = false) {
        auto& m = messages_.emplace_back();
        m.chat = chat;
        m.handle = from;
        m.date = m.date_read = m.date_delivered = date;
        m.text = text;
        m.is_from_me = fromMe ? 1 : 0;
        m.service = chat ? chat->service_name : QStringLiteral("SMS");
        m.guid = newGuid();
        return &m;
    }
    _MsgAttachment* attach(_MsgMessage* m, const QString& filename, const QString& localPath = {}) {
        auto& a = attachments_.emplace_back();
        a.rowid = qint64(attachments_.size());
        a.guid = newGuid();
        a.filename = filename;
        a.localPath = localPath;
        a.mime_type = QStringLiteral("image/jpeg");
        a.uti = QStringLiteral("public.jpeg");
        a.transfer_name = filename.mid(filename.lastIndexOf(QLatin1Char('/')) + 1);
        m->attachments.insert(QString::number(a.rowid), &a);
        if (!m->text.contains(QChar(0xFFFC)))
            m->text += QChar(0xFFFC);
        return &a;
    }
    QList<_MsgMessage*> all() {
        QList<_MsgMessage*> out;
        for (auto& m : messages_)
            out << &m;
        return out;
    }

private:
    std::deque<_MsgHandle> handles_;
    std::deque<_MsgChat> chats_;
    std::deque<_MsgMessage> messages_;
    std::deque<_MsgAttachment> attachments_;
};

// The message database file of folder.
inline QString smsDbPath(const QDir& folder) {
    return folder.absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db"));
}

// First column of the first row of a query on the database at path, read-only.
inline qint64 scalar(const QString& path, const QString& sql) {
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = db.queryThrow(sql);
    return c.moveNext() ? c.getInt64(0) : -1;
}

}  // namespace msgfixture
