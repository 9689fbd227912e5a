#include "MsgOrder.h"

#include "MsgAttachment.h"
#include "MsgMessage.h"

#include <algorithm>
#include <utility>

namespace {

// Only messages read from a database's live tables take part in the row-id rule.
bool keepsStoredOrder(const _MsgMessage* m) { return m->sourceRowid > 0 && !m->isSalvaged; }

// Whether m, which follows p in date order, was stored shortly before p and so
// goes before it.
bool storedBefore(const _MsgMessage* m, const _MsgMessage* p) {
    return keepsStoredOrder(m) && keepsStoredOrder(p) && msgStoredShortlyBefore(m->sourceRowid, m->date, p->sourceRowid, p->date);
}

void sortList(QList<_MsgMessage*>& list) {
    // Stable: complete ties keep their input order.
    sortInStoredOrder(list, msgMessageLessThan, storedBefore);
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

void sortMessages(QList<_MsgMessage*>& messages) { sortList(messages); }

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
