/*
 * Builds the handles, chats, messages and attachments once in the constructor and keeps them in
 * deques, because chats, messages and attachments point at one another through raw pointers.
 * Messages get consecutive row ids and dates offset from kBase. Each chat's message map and latest
 * date are updated as its messages are added. Tests reach the data through all() or the public
 * deques, and they may append more.
 */
#pragma once
// A small fixed conversation set for the message writers: a one-to-one SMS
// chat (text with quotes and a comma, a script, a formula, a picture, a
// contact card) and a group chat (a member added, a two-line text with an
// emoji from a handle without a contact name, an own reply). Attachment
// files are written into a temporary folder.
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <deque>

class MessageFixture {
public:
    static constexpr qint32 kBase = 600000000;  // 06 Jan 2020 10:40 UTC

    MessageFixture() {
        _MsgHandle& ann = handle(QStringLiteral("+447700900001"), QStringLiteral("Ann Lee"));
        _MsgHandle& anon = handle(QStringLiteral("+447700900002"), {});
        _MsgHandle& bob = handle(QStringLiteral("bob@example.com"), QStringLiteral("Bob"));
        _MsgChat& sms = chat(QStringLiteral("+447700900001"), {&ann});
        _MsgChat& group = chat(QStringLiteral("chat123456789"), {&ann, &anon, &bob});
        // Set before the group's messages are created, because message() copies the chat's service
        // name into each message at that moment.
        group.service_name = QStringLiteral("iMessage");

        message(sms, &ann, 0, 0, QStringLiteral("Hello, it's \"Ann\""));
        message(sms, &ann, 1, 30, QStringLiteral("<script>alert(1)</script>"));
        message(sms, &ann, 1, 100, QStringLiteral("=HYPERLINK(\"http://x.invalid\",\"y\")"));
        _MsgMessage& photo = message(sms, &ann, 0, 200, QString(QChar(0xFFFC)));
        attach(photo, 1, QStringLiteral("IMG_1.png"), QStringLiteral("image/png"), picture());
        _MsgMessage& card = message(sms, &ann, 0, 210, QStringLiteral("Card ") + QChar(0xFFFC));
        attach(card, 2, QStringLiteral("Ann.vcf"), QStringLiteral("text/x-vCard"),
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL:+447700900001\r\nEND:VCARD\r\n");
        // A membership event rather than text: item type 1, with otherHandle naming the added
        // member, and empty text.
        _MsgMessage& added = message(group, &ann, 0, 1000, {});
        added.item_type = 1;
        added.otherHandle = &anon;
        message(group, &anon, 0, 1010, QStringLiteral("Two\nlines ") + QString::fromUtf8("\xF0\x9F\x98\x80"));
        // A null handle with is_from_me set to 1 stands for the user's own reply.
        message(group, nullptr, 1, 1020, QStringLiteral("Fine"));
    }

    // Every message, deliberately not in date order.
    QList<_MsgMessage*> all() {
        QList<_MsgMessage*> list;
        // Prepending reverses creation order, so the newest message comes first, and the writer
        // tests sort the list before writing.
        for (_MsgMessage& m : messages)
            list.prepend(&m);
        return list;
    }

    // Constructed before the constructor body runs, so attach() can write files into it.
    // QTemporaryDir removes the folder when the fixture is destroyed.
    QTemporaryDir files;
    // Deques rather than lists or vectors: appending leaves existing elements where they are, so
    // stored pointers stay valid even when a test appends messages later.
    std::deque<_MsgHandle> handles;
    std::deque<_MsgChat> chats;
    std::deque<_MsgMessage> messages;
    std::deque<_MsgAttachment> attachments;

private:
    // A 40 by 30 solid-colour image encoded as PNG in memory, so the photo attachment has real,
    // decodable bytes.
    static QByteArray picture() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    _MsgHandle& handle(const QString& id, const QString& name) {
        _MsgHandle& h = handles.emplace_back();
        // Row ids are 1-based positions in creation order: Ann gets 1, the unnamed handle 2 and
        // Bob 3.
        h.rowid = qint64(handles.size());
        h.id = id;
        h._ct_name = name;
        return h;
    }

    _MsgChat& chat(const QString& identifier, const QList<_MsgHandle*>& members) {
        _MsgChat& c = chats.emplace_back();
        c.rowid = qint64(chats.size());
        c.chat_identifier = identifier;
        // The guid is only a fixed prefix joined to the identifier, so the group chat gets the
        // same prefix as the one-to-one chat.
        c.guid = QStringLiteral("SMS;-;") + identifier;
        for (_MsgHandle* h : members)
            c.participants.insert(h->id, h);
        return c;
    }

    _MsgMessage& message(_MsgChat& c, _MsgHandle* from, int fromMe, int offset, const QString& text) {
        _MsgMessage& m = messages.emplace_back();
        // rowid and sourceRowid share the same 1-based index, and the chat's message map is keyed
        // by its decimal string.
        m.rowid = m.sourceRowid = qint64(messages.size());
        m.guid = QStringLiteral("guid-%1").arg(messages.size());
        m.chat = &c;
        m.handle = from;
        m.is_from_me = fromMe;
        m.date = kBase + offset;
        m.text = text;
        m.service = c.service_name;
        // _last keeps the latest date seen in the chat, whatever order the messages are added in.
        c._last = std::max(c._last, m.date);
        c.messages.insert(QString::number(m.rowid), &m);
        return m;
    }

    void attach(_MsgMessage& m, qint64 rowid, const QString& name, const QString& mime, const QByteArray& bytes) {
        _MsgAttachment& a = attachments.emplace_back();
        a.rowid = rowid;
        a.guid = QStringLiteral("att-%1").arg(rowid);
        // filename holds the device-side path, while localPath is the copy written here. If the
        // file cannot be opened, the attachment is still registered, just without bytes.
        a.filename = QStringLiteral("~/Library/SMS/Attachments/") + name;
        a.mime_type = mime;
        a.localPath = files.filePath(name);
        QFile f(a.localPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        // Attachment row ids come from the caller (1 and 2), not from the deque size, and key the
        // message's attachment map as strings.
        m.attachments.insert(QString::number(rowid), &a);
    }
};
