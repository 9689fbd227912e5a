/*
 * Tests sortRestoreMerge and restoreMergeLessThan, which order merge items by date except that
 * nearby rows of one origin keep their row order. A table of small cases fixes ties and limits.
 * Random lists check that the result is a permutation that does not depend on the input order, and
 * that every neighbouring pair obeys the rule.
 */
#include "ios/workers/RestoreMergeItem.h"

#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The fields are the source row id, date, an empty text, a null pointer, fromDevice and salvaged.
// Device items are never salvaged.
RestoreMergeItem device(qint64 rowid, qint32 date) { return {rowid, date, QString(), nullptr, true, false}; }
RestoreMergeItem chosen(qint64 rowid, qint32 date, bool salvaged = false) {
    return {rowid, date, QString(), nullptr, false, salvaged};
}

// Items are told apart by their position in the input.
QList<int> order(const QList<RestoreMergeItem>& input) {
    QList<RestoreMergeItem> sorted = input;
    sortRestoreMerge(sorted);
    QList<int> positions;
    for (const RestoreMergeItem& s : sorted)
        for (int i = 0; i < input.size(); ++i)
            if (s.sourceRowid == input[i].sourceRowid && s.date == input[i].date && s.fromDevice == input[i].fromDevice &&
                s.salvaged == input[i].salvaged && !positions.contains(i)) {
                positions << i;
                break;
            }
    return positions;
}

// For the first case, rows 100 and 120 are 20 apart and their dates 1120 and 1000 are 120 s apart.
// Both are at the limit, so row 100 comes first, giving {1, 0}. At 21 rows or 121 s the items go
// by date instead.
TEST(RestoreMergeOrder, NearbyRowsAndTies) {
    struct Case {
        const char* what;
        QList<RestoreMergeItem> input;
        QList<int> expected;
    } cases[] = {
        {"20 rows and 120 s apart keep row order", {chosen(120, 1000), chosen(100, 1120)}, {1, 0}},
        {"21 rows apart go by date", {chosen(121, 1000), chosen(100, 1120)}, {0, 1}},
        {"121 s apart go by date", {chosen(120, 1000), chosen(100, 1121)}, {0, 1}},
        {"device rows keep their row order too", {device(120, 1000), device(100, 1120)}, {1, 0}},
        {"a salvaged message goes by date", {chosen(120, 1000), chosen(100, 1120, true)}, {0, 1}},
        {"row ids of the two origins are never compared", {device(120, 1000), chosen(100, 1120)}, {0, 1}},
        {"row id 0 goes by date", {chosen(0, 1000), chosen(10, 1100)}, {0, 1}},
        {"equal dates: the device's message first", {chosen(5, 1000), device(9, 1000)}, {1, 0}},
        {"equal dates, same origin: by row id", {device(9, 1000), device(5, 1000)}, {1, 0}},
        {"equal row ids go by date, device first", {chosen(7, 1000), device(7, 1000), chosen(7, 999)}, {2, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order(c.input), c.expected) << c.what;
}

// Random lists of both origins with many nearby and equal keys: the result is
// a permutation, the same whatever the input order, and
// every neighbour pair is in date order or a nearby same-origin pair in row
// order. Built with the debug standard library, any comparison that is not a
// strict weak ordering aborts.
TEST(RestoreMergeOrder, PropertiesOverRandomLists) {
    // The fixed seed makes every round, and so any failure, repeat exactly.
    QRandomGenerator random(20260101);
    for (int round = 0; round < 300; ++round) {
        QList<RestoreMergeItem> items;
        const int n = random.bounded(1, 60);
        for (int i = 0; i < n; ++i) {
            const bool fromDevice = random.bounded(2) == 0;
            // Row ids from -2 to 79 include zero and negatives, which never count as nearby. Dates
            // from 0 to 599 keep many pairs within 120 s of each other.
            const qint64 rowid = random.bounded(-2, 80);
            const qint32 date = qint32(random.bounded(0, 600));
            // Only chosen items may be salvaged, one in eight on average.
            items.append({rowid, date, QString(), nullptr, fromDevice, !fromDevice && random.bounded(8) == 0});
        }
        QList<RestoreMergeItem> sorted = items;
        sortRestoreMerge(sorted);
        ASSERT_EQ(sorted.size(), items.size());
        QList<RestoreMergeItem> shuffled = items;
        // The same items are sorted from a shuffled order. Field-by-field equality with the first
        // sort shows that the result does not depend on the input order.
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        sortRestoreMerge(shuffled);
        for (qsizetype i = 0; i < sorted.size(); ++i) {  // the input order does not matter
            EXPECT_EQ(shuffled[i].sourceRowid, sorted[i].sourceRowid);
            EXPECT_EQ(shuffled[i].date, sorted[i].date);
            EXPECT_EQ(shuffled[i].fromDevice, sorted[i].fromDevice);
            EXPECT_EQ(shuffled[i].salvaged, sorted[i].salvaged);
        }
        int fromDevice = 0;
        for (const RestoreMergeItem& s : sorted)
            fromDevice += s.fromDevice ? 1 : 0;
        int expectedDevice = 0;
        for (const RestoreMergeItem& s : items)
            expectedDevice += s.fromDevice ? 1 : 0;
        EXPECT_EQ(fromDevice, expectedDevice);
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            const RestoreMergeItem& a = sorted[i - 1];
            const RestoreMergeItem& b = sorted[i];
            // byDate holds when b does not sort before a under the comparator.
            const bool byDate = !restoreMergeLessThan(b, a);
            // The row-order exception as checked here: same origin, a's row id positive, neither
            // item salvaged, b's row id larger by at most 20, and a's date at most 120 s after
            // b's.
            const bool nearbyInRowOrder = a.fromDevice == b.fromDevice && a.sourceRowid > 0 && !a.salvaged &&
                                          !b.salvaged && a.sourceRowid < b.sourceRowid &&
                                          b.sourceRowid - a.sourceRowid <= 20 && a.date - b.date <= 120;
            EXPECT_TRUE(byDate || nearbyInRowOrder) << "round " << round << " at " << i;
        }
    }
}

}  // namespace
