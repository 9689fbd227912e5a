#pragma once
// The message order: by date, except that messages of one database stored
// close together (row ids within kMsgNearbyRows, dates within
// kMsgNearbySeconds) keep the order in which they were stored, even when
// their dates say otherwise. Messages with sourceRowid 0 or marked
// isSalvaged always follow their dates.
//
// "Close together" is not transitive between pairs of messages, so it cannot
// be a comparator: sortMessages applies it to whole lists. It sorts by date
// (msgMessageLessThan, a strict weak ordering), then walks the list once and
// moves each message back past the nearby stored messages just before it
// that it was stored before. Every neighbour pair of the result is in date
// order or a nearby pair in row-id order. Use it (or sortMessagesDescending)
// wherever a list of messages is shown, written or exported in order.
#include <QList>

struct _MsgAttachment;
struct _MsgMessage;

inline constexpr qint64 kMsgNearbyRows = 20;
inline constexpr qint64 kMsgNearbySeconds = 120;

// Oldest first, in the message order.
void sortMessages(QList<_MsgMessage*>& messages);
void sortMessages(QList<_MsgMessage>& messages);
// Newest first: the exact reverse of sortMessages.
void sortMessagesDescending(QList<_MsgMessage*>& messages);
void sortMessagesDescending(QList<_MsgMessage>& messages);

// Strict weak ordering by date, ties by sourceRowid. It does not apply the
// row-id rule for nearby messages (no comparator can); sortMessages does.
bool msgMessageLessThan(const _MsgMessage* a, const _MsgMessage* b);
// msgMessageLessThan with the arguments swapped (newest first).
bool msgMessageDescending(const _MsgMessage* a, const _MsgMessage* b);

// Compares row ids; sorts attachments by ascending row id.
bool qint64LessThan(const qint64* a, const qint64* b);
bool qint64LessThan(const _MsgAttachment* a, const _MsgAttachment* b);
