#pragma once
// One message: the columns of the message table of the iOS 6 message
// database in column order (rowid is ROWID), with two memory-only fields in
// the middle, then pointers to the records it refers to. Those pointers refer
// to records of the same _MsgStore (or of the same builder) and own nothing,
// so a copy of a message shares them.
//
// Dates are signed 32-bit seconds since 2001-01-01 00:00:00 UTC
// (Unix time = date + kMsgEpochOffset).
#include "epochtime.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

struct _MsgAttachment;
struct _MsgChat;
struct _MsgHandle;

inline constexpr qint64 kMsgEpochOffset = epochtime::kAppleEpoch;

// A date field of seconds since 2001, or of Unix seconds, as a device, a
// database or the companion app gives them: 0, the field of a message without
// a date, when 32 bits do not hold them (before 1932-12-13 or after
// 2069-01-19), never a wrapped date.
qint32 msgDateOfAppleSeconds(qint64 seconds);
qint32 msgDateOfUnixSeconds(qint64 seconds);
// The seconds a date field of a database row holds: its integer, a real
// rounded to the nearest second, or the number its text spells. NaN, the
// infinities and reals 64 bits do not hold, which a carved row can give, are
// the smallest qint64: no date for both conversions above.
qint64 msgSecondsOfField(const QVariant& field);

struct _MsgMessage {
    qint64 rowid = 0;
    QString guid;
    QString text;  // U+FFFC marks where an attachment stands
    qint32 replace = 0;
    QString service_center;
    qint64 handle_id = 0;
    QString subject;
    QString country;
    QByteArray attributedBody;
    qint32 version = 10;
    qint32 type = 0;
    QString service;  // "SMS" or "iMessage"
    QString account;
    QString account_guid;
    qint32 error = 0;
    qint32 date = 0;
    qint32 date_read = 0;
    qint32 date_delivered = 0;
    qint32 is_delivered = 0;
    qint32 is_finished = 0;
    qint32 is_emote = 0;
    qint32 is_from_me = 0;  // 1 for a sent message
    qint32 is_empty = 0;
    qint32 is_delayed = 0;
    qint32 is_auto_reply = 0;
    qint32 is_prepared = 0;
    qint32 is_read = 0;
    qint32 is_system_message = 0;
    qint32 is_sent = 0;
    qint32 has_dd_results = 0;
    qint32 is_service_message = 0;
    qint32 is_forward = 0;
    qint32 was_downgraded = 0;
    qint32 is_archive = 0;
    qint32 cache_has_attachments = 0;
    QString cache_roomnames;
    qint32 was_data_detected = 0;
    qint32 was_deduplicated = 0;
    bool isSalvaged = false;  // read back from a database's deleted data
    qint64 sourceRowid = 0;   // row id in the database it was read from; 0: built in memory
    qint32 is_audio_message = 0;
    qint32 is_played = 0;
    qint32 date_played = 0;
    qint32 item_type = 0;  // 0 message; 1 member added, 2 named, 3 member left, 4 location sharing
    qint32 other_handle = -1;
    QString group_title;
    qint32 group_action_type = 0;
    qint32 share_status = 0;  // item_type 4: 0 started, else stopped
    qint32 share_direction = 0;
    qint32 is_expirable = 0;
    qint32 expire_state = 0;
    qint32 message_action_type = 0;
    _MsgHandle* handle = nullptr;  // sender or recipient; none for the owner in system events
    _MsgChat* chat = nullptr;
    // Key: the attachment's row id in decimal, or its GUID for converted messages.
    QHash<QString, _MsgAttachment*> attachments;
    _MsgHandle* otherHandle = nullptr;  // the other participant of a group event

    // text without any U+FFFC.
    QString plainText() const;
    // date as local date and time.
    QDateTime dateTime() const;
    // The local time as conversations show it above a group of messages
    // ("dd MMM yyyy h:mm AP": "03 Mar 2013 3:07 PM").
    QString dateLine() const;
    // Title of the conversation for a list row: the chat's displayName(true),
    // plus " (sender)" in a group; "unknown" without chat.
    QString chatLabel() const;
    // One-line account: the system sentence of an event (item_type != 0), or
    // the plain text followed by one marker per attachment, trimmed.
    QString summary() const;
    // summary with every emoji replaced by emojiPlaceholder().
    QString displayText() const;
    // The attachment records by ascending row id (equal row ids by GUID).
    QList<_MsgAttachment*> attachmentIds() const;
    // Duplicate key (the logic_hash column): 32 lower-case hex digits.
    QString logicHash() const;
};

// "[EMOJI]", the replacement displayText gives every emoji.
QString emojiPlaceholder();
