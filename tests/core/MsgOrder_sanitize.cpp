// Sorts 100k random messages with the message order in a build of the order
// under AddressSanitizer, UBSan and the checked standard library: any
// out-of-range access, overflow or comparator fault aborts the process.
// Its own main (no test harness): the checked library changes the layout of
// standard containers, so nothing built without it may be linked in.
#include "core/MsgMessage.h"
#include "core/MsgOrder.h"

#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what, qsizetype at = -1) {
    if (ok)
        return;
    if (++failures <= 10)
        std::fprintf(stderr, "FAILED: %s (at %lld)\n", what, static_cast<long long>(at));
}

bool eligible(const _MsgMessage* m) { return m->sourceRowid > 0 && !m->isSalvaged; }

// Every neighbour pair is in date order, or is a nearby pair of stored
// messages in row-id order.
void checkOrder(const QList<_MsgMessage*>& sorted, const std::vector<_MsgMessage>& all) {
    check(sorted.size() == qsizetype(all.size()), "size kept");
    std::set<const _MsgMessage*> seen(sorted.begin(), sorted.end());
    check(seen.size() == all.size(), "every message exactly once");
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const _MsgMessage* p = sorted[i - 1];
        const _MsgMessage* n = sorted[i];
        const bool byDate = p->date <= n->date;
        const bool byRow = eligible(p) && eligible(n) && p->sourceRowid < n->sourceRowid &&
                           n->sourceRowid - p->sourceRowid <= kMsgNearbyRows &&
                           std::abs(qint64(p->date) - qint64(n->date)) <= kMsgNearbySeconds;
        check(byDate || byRow, "neighbours in message order", i);
    }
}

std::vector<_MsgMessage> randomMessages(std::mt19937_64& rng, qsizetype n, bool storedRuns) {
    std::vector<_MsgMessage> all(static_cast<size_t>(n));
    std::uniform_int_distribution<int> jitter(-200, 200);
    std::uniform_int_distribution<qint32> anyDate(std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max());
    std::uniform_int_distribution<qint64> anyRow(-5, 4 * n);
    std::uniform_int_distribution<int> percent(0, 99);
    qint32 clock = 400000000;
    for (qsizetype i = 0; i < n; ++i) {
        _MsgMessage& m = all[size_t(i)];
        if (storedRuns) {  // one database: row ids ascending, dates drifting with jitter
            clock += std::uniform_int_distribution<int>(0, 40)(rng);
            m.sourceRowid = i + 1;
            m.date = clock + jitter(rng);
        } else {  // anything at all, extreme dates included
            m.sourceRowid = anyRow(rng);
            m.date = percent(rng) < 5 ? anyDate(rng) : 400000000 + jitter(rng) * 50;
        }
        m.isSalvaged = percent(rng) < 3;
        if (percent(rng) < 2)
            m.sourceRowid = 0;
        if (percent(rng) < 1)
            m.sourceRowid = std::numeric_limits<qint64>::max() - percent(rng);
    }
    return all;
}

}  // namespace

int main() {
    std::mt19937_64 rng(20261212);
    for (bool storedRuns : {true, false}) {
        std::vector<_MsgMessage> all = randomMessages(rng, 100000, storedRuns);
        QList<_MsgMessage*> list;
        for (_MsgMessage& m : all)
            list << &m;
        std::shuffle(list.begin(), list.end(), rng);
        QList<_MsgMessage*> down = list;

        sortMessages(list);
        checkOrder(list, all);

        sortMessagesDescending(down);
        std::reverse(down.begin(), down.end());
        check(down == list, "descending is the reverse");

        // The comparator on its own is what callers may hand to std::sort.
        std::vector<_MsgMessage*> plain(list.begin(), list.end());
        std::shuffle(plain.begin(), plain.end(), rng);
        std::sort(plain.begin(), plain.end(), msgMessageLessThan);
        check(std::is_sorted(plain.begin(), plain.end(), msgMessageLessThan), "comparator sorts");
        std::sort(plain.begin(), plain.end(), msgMessageDescending);
        check(std::is_sorted(plain.begin(), plain.end(), msgMessageDescending), "descending comparator sorts");
    }

    // 10k messages of one date, as the messages page sorts them both ways:
    // every pair is equal by date, so only a sound comparator survives.
    {
        std::vector<_MsgMessage> same(10000);
        for (size_t i = 0; i < same.size(); ++i) {
            same[i].date = 400000000;
            same[i].sourceRowid = i % 3 == 0 ? 0 : qint64(i % 500) + 1;
        }
        QList<_MsgMessage*> up;
        for (_MsgMessage& m : same)
            up << &m;
        std::shuffle(up.begin(), up.end(), rng);
        QList<_MsgMessage*> down = up;
        sortMessages(up);
        checkOrder(up, same);
        sortMessagesDescending(down);
        std::reverse(down.begin(), down.end());
        check(down == up, "one date: descending is the reverse");
    }

    // Values are moved, not lost.
    std::vector<_MsgMessage> seed = randomMessages(rng, 20000, true);
    QList<_MsgMessage> values;
    for (qsizetype i = 0; i < qsizetype(seed.size()); ++i) {
        seed[size_t(i)].guid = QString::number(i);
        values << seed[size_t(i)];
    }
    std::shuffle(values.begin(), values.end(), rng);
    sortMessages(values);
    std::set<QString> guids;
    for (const _MsgMessage& m : values)
        guids.insert(m.guid);
    check(guids.size() == seed.size(), "value sort keeps every message");

    if (failures) {
        std::fprintf(stderr, "%d failure(s)\n", failures);
        return 1;
    }
    std::printf("message order sound on 100k messages\n");
    return 0;
}
