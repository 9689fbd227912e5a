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

#include <algorithm>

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

// Whether a message (rowid, date) was stored shortly before another
// (otherRowid, otherDate) whose date is no later than its own: then it goes
// first all the same. Both must come from one database's live tables.
inline bool msgStoredShortlyBefore(qint64 rowid, qint64 date, qint64 otherRowid, qint64 otherDate) {
    return rowid < otherRowid && otherRowid - rowid <= kMsgNearbyRows && date - otherDate <= kMsgNearbySeconds;
}

// The message order over items of any kind: a stable sort by less, a strict
// weak ordering by date, then one pass in which each item moves back past
// the run of items just before it that storedBefore(item, earlier) says it
// was stored before. Every item before it is no later than it, so it only
// ever passes items of the last 120 seconds and 20 row ids: the pass is
// linear in practice. Each neighbour pair it leaves is in date order or a
// nearby pair in row-id order, and the non-transitive rule never reaches a
// std:: algorithm.
template <typename T, typename Less, typename StoredBefore>
void sortInStoredOrder(QList<T>& list, Less less, StoredBefore storedBefore) {
    std::stable_sort(list.begin(), list.end(), less);
    for (qsizetype i = 1; i < list.size(); ++i) {
        qsizetype k = i;
        while (k > 0 && storedBefore(list[i], list[k - 1]))
            --k;
        if (k < i)
            list.move(i, k);
    }
}

// Compares row ids; sorts attachments by ascending row id.
bool qint64LessThan(const qint64* a, const qint64* b);
bool qint64LessThan(const _MsgAttachment* a, const _MsgAttachment* b);
