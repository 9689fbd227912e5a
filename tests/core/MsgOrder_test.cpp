#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "core/MsgOrder.h"

#include "TestHelpers.h"

#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

_MsgMessage message(qint64 sourceRowid, qint32 date, bool salvaged = false) {
    _MsgMessage m;
    m.rowid = m.sourceRowid = sourceRowid;
    m.date = date;
    m.isSalvaged = salvaged;
    m.guid = QStringLiteral("%1@%2").arg(sourceRowid).arg(date);
    return m;
}

QStringList guids(const QList<_MsgMessage>& list) {
    QStringList out;
    for (const _MsgMessage& m : list)
        out << m.guid;
    return out;
}

struct PairCase {
    const char* name;
    _MsgMessage a;
    _MsgMessage b;
    bool aFirst;
};

class MessageOrderPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(MessageOrderPair, SortsTwoMessages) {
    const PairCase& c = GetParam();
    for (const QList<_MsgMessage>& input : {QList<_MsgMessage>{c.a, c.b}, QList<_MsgMessage>{c.b, c.a}}) {
        QList<_MsgMessage> list = input;
        sortMessages(list);
        EXPECT_EQ(list[0].guid, c.aFirst ? c.a.guid : c.b.guid);
        sortMessagesDescending(list);
        EXPECT_EQ(list[1].guid, c.aFirst ? c.a.guid : c.b.guid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Msg, MessageOrderPair,
    ::testing::Values(PairCase{"nearbyKeepRowOrder", message(100, 5000), message(110, 4990), true},
                      PairCase{"rowsOver20ApartByDate", message(100, 5000), message(121, 4990), false},
                      PairCase{"rowsExactly20Apart", message(100, 5000), message(120, 4990), true},
                      PairCase{"datesOver120ApartByDate", message(100, 5000), message(110, 4870), false},
                      PairCase{"datesExactly120Apart", message(100, 5000), message(110, 4880), true},
                      PairCase{"rowidZeroByDate", message(0, 5000), message(110, 4990), false},
                      PairCase{"salvagedByDate", message(100, 5000, true), message(110, 4990), false},
                      PairCase{"otherSalvagedByDate", message(100, 5000), message(110, 4990, true), false},
                      PairCase{"plainDates", message(0, 1), message(0, 2), true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MessageOrder, ClustersAreBoundedSoDatesStillRuleAcrossThem) {
    // A long run of messages stored in reverse date order, each 10 s apart:
    // row-id order may hold only inside windows of 20 rows and 120 s, never
    // across the whole run.
    QList<_MsgMessage> list;
    for (int i = 0; i < 100; ++i)
        list << message(1000 + i, 100000 - 10 * i);
    sortMessages(list);
    for (qsizetype i = 1; i < list.size(); ++i) {
        const _MsgMessage& p = list[i - 1];
        const _MsgMessage& n = list[i];
        const bool nearby = qAbs(p.sourceRowid - n.sourceRowid) <= 20 && qAbs(p.date - n.date) <= 120;
        EXPECT_TRUE(nearby ? p.sourceRowid < n.sourceRowid : p.date <= n.date) << i;
    }
    EXPECT_LT(list.first().date, list.last().date);
}

TEST(MessageOrder, NearbyPairKeepsRowOrderAcrossAnEarlierOne) {
    // 24 and 33 are nearby (9 rows, 90 s): 24 goes first. 32 and 24 are
    // 205 s apart, so 32 goes first by date. All three rules hold together.
    QList<_MsgMessage> list{message(33, 152), message(24, 242), message(32, 37)};
    sortMessages(list);
    EXPECT_EQ(guids(list), QStringList({"32@37", "24@242", "33@152"}));
}

TEST(MessageOrder, SalvagedMessageBreaksAClusterAndKeepsItsDate) {
    QList<_MsgMessage> list{message(110, 4990), message(7, 4995, true), message(100, 5000)};
    sortMessages(list);
    EXPECT_EQ(guids(list), QStringList({"110@4990", "7@4995", "100@5000"}));
}

TEST(MessageOrder, DescendingIsTheExactReverse) {
    QList<_MsgMessage> list;
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 500; ++i)
        list << message(rng->bounded(1, 300), rng->bounded(0, 3000), rng->bounded(10) == 0);
    QList<_MsgMessage> up = list, down = list;
    sortMessages(up);
    sortMessagesDescending(down);
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(guids(up), guids(down));

    QList<_MsgMessage*> pointers;
    for (_MsgMessage& m : list)
        pointers << &m;
    sortMessages(pointers);
    QStringList fromPointers;
    for (const _MsgMessage* m : pointers)
        fromPointers << m->guid;
    EXPECT_EQ(fromPointers, guids(up));
}

TEST(MessageOrder, ComparatorIsAStrictWeakOrdering) {
    QList<_MsgMessage> list;
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 60; ++i)
        list << message(rng->bounded(0, 40), rng->bounded(0, 300), rng->bounded(4) == 0);
    for (const auto& a : list) {
        EXPECT_FALSE(msgMessageLessThan(&a, &a));
        for (const auto& b : list) {
            const bool ab = msgMessageLessThan(&a, &b);
            const bool ba = msgMessageLessThan(&b, &a);
            EXPECT_FALSE(ab && ba);
            EXPECT_EQ(msgMessageDescending(&a, &b), ba);
            for (const auto& c : list) {
                const bool bc = msgMessageLessThan(&b, &c);
                const bool cb = msgMessageLessThan(&c, &b);
                const bool ac = msgMessageLessThan(&a, &c);
                const bool ca = msgMessageLessThan(&c, &a);
                EXPECT_TRUE(!(ab && bc) || ac);                            // transitive
                EXPECT_TRUE(!(!ab && !ba && !bc && !cb) || (!ac && !ca));  // ties transitive
            }
        }
    }
}

TEST(MessageOrder, AttachmentsByRowid) {
    _MsgAttachment a, b;
    a.rowid = 2;
    b.rowid = 10;
    EXPECT_TRUE(qint64LessThan(&a, &b));
    EXPECT_FALSE(qint64LessThan(&b, &a));
    EXPECT_TRUE(qint64LessThan(&a.rowid, &b.rowid));
}

}  // namespace
