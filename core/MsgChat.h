#pragma once
// One conversation: the columns of the chat table of the iOS 6 message
// database, then the memory-only member tables. The pointers refer to
// records of the same _MsgStore (or of the same builder) and own nothing.
#include <QByteArray>
#include <QHash>
#include <QString>

struct _MsgHandle;
struct _MsgMessage;

struct _MsgChat {
    qint64 rowid = 0;
    QString guid;               // e.g. "SMS;-;" followed by the address
    qint32 style = 45;
    qint32 state = 3;
    QString account_id;
    QByteArray properties;
    QString chat_identifier;    // the address, or "chat" + 18 digits for a group
    QString service_name = QStringLiteral("SMS");
    QString room_name;
    QString account_login = QStringLiteral("E:");
    qint32 is_archived = 0;
    QString last_addressed_handle;
    QString display_name;
    qint32 _last = 0;           // date of the newest message, seconds since 2001
    QString group_id;
    QHash<QString, _MsgHandle*> participants;  // by handle id
    QHash<QString, _MsgMessage*> messages;     // by message row id in decimal

    // More than one participant.
    bool isGroup() const;
    // display_name when set; else the participants' displayName(withId)
    // joined with ", " (in ascending handle id); else "Unknown".
    QString displayName(bool withId) const;
};
