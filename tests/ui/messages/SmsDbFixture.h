#pragma once
// Writes small message databases ("file-relay/var/mobile/Library/SMS/sms.db"
// under a folder) through the real database class, for the page tests.
#include "MsgFixture.h"
#include "ios/messages/IOS6MessageDb.h"

#include <QDir>

namespace smsdb {

class Writer {
public:
    explicit Writer(const QDir& folder) : db_(folder, QString(), false) { db_.open(); }

    // A chat with the given handles (one: a one-to-one chat named by it).
    qint64 chat(const QString& guid, const QStringList& handles, const QString& service = QStringLiteral("SMS"),
                const QString& identifier = QString()) {
        QList<_MsgHandle*> members;
        for (const QString& id : handles)
            members << b_.handle(id, service);
        _MsgChat* c = b_.chat(guid, members, service);
        if (!identifier.isEmpty())
            c->chat_identifier = identifier;
        return db_.insertChat(*c);
    }
    // A message in chat from handle (0: none), date seconds since 2001.
    qint64 message(qint64 chat, const QString& handle, int date, const QString& text, bool fromMe = false,
                   const QString& service = QStringLiteral("SMS")) {
        _MsgMessage* m = b_.message(nullptr, nullptr, date, text, fromMe);
        m->service = service;
        qint64 handleRow = 0;
        if (!handle.isEmpty()) {
            _MsgHandle h;
            h.id = handle;
            h.service = service;
            handleRow = db_.findHandle(h);
            if (handleRow == 0)
                handleRow = db_.insertHandle(h);
        }
        const qint64 row = db_.insertMessage(*m, handleRow, 0, QString());
        db_.joinChatMessage(chat, row);
        db_.updateChatLast(chat, date);
        return row;
    }
    qint64 attachment(qint64 message, const QString& filename, const QString& mime) {
        _MsgAttachment a;
        a.guid = QStringLiteral("att-%1").arg(message);
        a.filename = filename;
        a.mime_type = mime;
        const qint64 row = db_.insertAttachment(a);
        db_.joinMessageAttachment(message, row);
        return row;
    }
    IOS6MessageDb& db() { return db_; }

private:
    msgfixture::Builder b_;
    IOS6MessageDb db_;
};

}  // namespace smsdb
