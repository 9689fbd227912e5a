#include "MsgOrder.h"

#include "MsgAttachment.h"
#include "MsgMessage.h"

#include <algorithm>
#include <utility>

namespace {

// Only messages read from a database's live tables take part in the row-id rule.
bool keepsStoredOrder(const _MsgMessage* m) { return m->sourceRowid > 0 && !m->isSalvaged; }

bool rowidLessThan(const _MsgMessage* a, const _MsgMessage* b) { return a->sourceRowid < b->sourceRowid; }

template <typename It>
void sortRange(It first, It last) {
    // Date order first; stable, so complete ties keep their input order.
    std::stable_sort(first, last, msgMessageLessThan);

    // Then each cluster of nearby stored messages goes back to row-id order.
    // A cluster is a run of consecutive eligible messages whose row ids and
    // dates each span at most the limits; it ends at the first message that
    // would widen either span too far or that follows its date only. Inside a
    // cluster every pair is "nearby", so row-id order there agrees with the
    // pairwise rule; between clusters, dates decide.
    for (It i = first; i != last;) {
        if (!keepsStoredOrder(*i)) {
            ++i;
            continue;
        }
        const qint64 firstDate = (*i)->date;  // the earliest: the run is in date order
        qint64 minRow = (*i)->sourceRowid;
        qint64 maxRow = minRow;
        It j = std::next(i);
        for (; j != last && keepsStoredOrder(*j); ++j) {
            const qint64 row = (*j)->sourceRowid;
            if (qint64((*j)->date) - firstDate > kMsgNearbySeconds)
                break;
            if (std::max(maxRow, row) - std::min(minRow, row) > kMsgNearbyRows)
                break;
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
        }
        if (std::distance(i, j) > 1)
            std::stable_sort(i, j, rowidLessThan);
        i = j;
    }
}

template <typename Apply>
void sortValues(QList<_MsgMessage>& messages, Apply apply) {
    QList<_MsgMessage*> order;
    order.reserve(messages.size());
    for (_MsgMessage& m : messages)
        order.append(&m);
    apply(order);
    QList<_MsgMessage> sorted;
    sorted.reserve(messages.size());
    for (_MsgMessage* m : std::as_const(order))
        sorted.append(std::move(*m));
    messages = std::move(sorted);
}

}  // namespace

bool msgMessageLessThan(const _MsgMessage* a, const _MsgMessage* b) {
    if (a->date != b->date)
        return a->date < b->date;
    return a->sourceRowid < b->sourceRowid;
}

bool msgMessageDescending(const _MsgMessage* a, const _MsgMessage* b) { return msgMessageLessThan(b, a); }

void sortMessages(QList<_MsgMessage*>& messages) { sortRange(messages.begin(), messages.end()); }

void sortMessagesDescending(QList<_MsgMessage*>& messages) {
    sortMessages(messages);
    std::reverse(messages.begin(), messages.end());
}

void sortMessages(QList<_MsgMessage>& messages) {
    sortValues(messages, [](QList<_MsgMessage*>& order) { sortMessages(order); });
}

void sortMessagesDescending(QList<_MsgMessage>& messages) {
    sortValues(messages, [](QList<_MsgMessage*>& order) { sortMessagesDescending(order); });
}

bool qint64LessThan(const qint64* a, const qint64* b) { return *a < *b; }

bool qint64LessThan(const _MsgAttachment* a, const _MsgAttachment* b) { return a->rowid < b->rowid; }
