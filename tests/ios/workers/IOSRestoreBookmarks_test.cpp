// Bookmark trees merged into a device's cache and the new nodes sent level
// by level under temporary ids, never deleting anything of the device.
#include "SyncFixture.h"
#include "core/Bookmark.h"
#include "ios/workers/IOSRestoreBookmarksThread.h"
#include "localdb/LocalBookmarkDb.h"

#include <gtest/gtest.h>

namespace {

// Allocates a node and appends it to the parent's children when there is a parent; here type 1
// goes to the nodes that hold others and 0 to the ones with URLs, and the last argument is the
// source id.
_Bookmark* add(_Bookmark* parent, quint8 type, const char* title, const char* url, const char* srcId) {
    auto* n = new _Bookmark(parent, type, QLatin1String(title), QLatin1String(url), 0, QLatin1String(srcId));
    if (parent)
        parent->children.append(n);
    return n;
}

// The cache starts with Bar (f1) holding News (b1), and Top (b0); the chosen tree repeats Bar and
// News under other ids and adds Weather, Sub holding Deep, and New top.
class RestoreBookmarks : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // The device's tree as its load left it in the cache.
        _Bookmark bar(nullptr, 1, QStringLiteral("Bar"), QString(), 0, QStringLiteral("f1"));
        add(&bar, 0, "News", "https://n.example", "b1");
        _Bookmark top(nullptr, 0, QStringLiteral("Top"), QStringLiteral("https://t.example"), 0, QStringLiteral("b0"));
        db.insertBookmarkTree(&bar, nullptr);
        db.insertBookmarkTree(&top, nullptr);
        // The chosen tree of another source.
        chosenBar = add(nullptr, 1, "Bar", "", "a1");
        add(chosenBar, 0, "News", "https://n.example", "a2");
        add(chosenBar, 0, "Weather", "https://w.example", "a3");
        add(add(chosenBar, 1, "Sub", "", "a4"), 0, "Deep", "https://d.example", "a5");
        chosenTop = add(nullptr, 0, "New top", "https://new.example", "a6");
    }
    // Only the two chosen roots are deleted here; the device tree built in SetUp lives on the
    // stack.
    void TearDown() override {
        delete chosenBar;
        delete chosenTop;
        SyncFixture::TearDown();
    }
    workerrun::Outcome restore(const QList<_Bookmark*>& nodes) {
        return workerrun::run(
            [&](ProgressForm* f) { return std::make_unique<IOSRestoreBookmarksThread>(&device, &db, nodes, f); });
    }
    // Each message as "name<parent>" entries; deletions show as "=del".
    QList<QStringList> messages() {
        // Records come from element 2 of each SDMessageProcessChanges; a string in place of a
        // record is a deletion, and otherwise the first parent id goes between the angle brackets.
        QList<QStringList> out;
        for (const CFType& m : sync->received()) {
            if (fakedevicelink::nameOf(m) != QLatin1String("SDMessageProcessChanges"))
                continue;
            QStringList entries;
            for (const auto& item : m.at(2).items()) {
                if (item.second.isString()) {
                    entries << item.first + QStringLiteral("=del");
                    continue;
                }
                entries << item.second.value(QStringLiteral("name")).toString() + QLatin1Char('<') +
                               item.second.value(QStringLiteral("parent")).at(0).toString() + QLatin1Char('>');
                // Every record sent for a new node must carry a temporary id, which begins with
                // '-'.
                EXPECT_TRUE(item.first.startsWith(QLatin1Char('-'))) << item.first.toStdString();
            }
            out << entries;
        }
        return out;
    }

    LocalBookmarkDb db{cache(QStringLiteral("bookmarks.db"))};
    _Bookmark* chosenBar = nullptr;
    _Bookmark* chosenTop = nullptr;
};

// Bar and News match f1 and b1, so four nodes are new: New top at the top level, Weather and Sub
// in Bar, and Deep in Sub, which needs Sub's device id and so waits for a third message.
TEST_F(RestoreBookmarks, NewNodesGoLevelByLevelUnderTheDevicesIds) {
    play({});
    const workerrun::Outcome out = restore({chosenBar, chosenTop});
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("IDS_SUC_RESTORE_%1_BOOKMARKS").arg(4));
    QList<QStringList> sent = messages();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QStringList{"New top<>"});
    // Order within one message is not fixed, hence the sort.
    sent[1].sort();
    EXPECT_EQ(sent[1], (QStringList{"Sub<f1>", "Weather<f1>"}));
    ASSERT_EQ(sent[2].size(), 1);
    // "Deep" names "Sub" by the id the device gave it in the message before.
    EXPECT_TRUE(sent[2][0].startsWith(QStringLiteral("Deep<device--"))) << sent[2][0].toStdString();
    // The two cached bookmarks plus New top, Weather and Deep make five; Bar and Sub are not
    // counted.
    EXPECT_EQ(db.count(), 5);  // bookmarks only
    EXPECT_EQ(sync->receivedNames().count(QStringLiteral("SDMessageFinishSessionOnDevice")), 1);
}

TEST_F(RestoreBookmarks, AFailurePartWayKeepsTheCacheAndDeletesNothing) {
    FakeSyncScript s;
    // The second SDMessageProcessChanges gets a bad reply; the count staying at 2 shows no merged
    // node was kept in the cache.
    s.failProcessChangesAt = 2;
    sync->setScript(s);
    const workerrun::Outcome out = restore({chosenBar, chosenTop});
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("invalid feedback after send SDMessageProcessChanges.")));
    EXPECT_EQ(db.count(), 2);
    for (const QStringList& m : messages())
        EXPECT_FALSE(m.join(QLatin1Char(' ')).contains(QLatin1String("=del")));
}

// A bookmark the device has, at a new place among its siblings: the cache
// takes the position and the device gets it under its own id.
TEST_F(RestoreBookmarks, AMovedBookmarkGoesOutWithItsNewPosition) {
    // Sub and then Weather are dropped, leaving only News, which is given position 5.
    delete chosenBar->children.takeLast();
    delete chosenBar->children.takeLast();
    chosenBar->children.first()->orderIndex = 5;
    play({});
    const workerrun::Outcome out = restore({chosenBar});
    ASSERT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
    QList<CFType> changes;
    for (const CFType& m : sync->received())
        if (fakedevicelink::nameOf(m) == QLatin1String("SDMessageProcessChanges"))
            changes << m.at(2);
    ASSERT_EQ(changes.size(), 1);
    // The record is keyed by the device's own id b1, not a temporary one, and it is the only
    // record, as Bar itself did not change.
    const CFType news = changes[0].value(QStringLiteral("b1"));
    EXPECT_EQ(news.value(QStringLiteral("name")).toString(), QStringLiteral("News"));
    EXPECT_EQ(news.value(QStringLiteral("position")).toInt(), 5);
    EXPECT_EQ(news.value(QStringLiteral("parent")).at(0).toString(), QStringLiteral("f1"));
    EXPECT_EQ(changes[0].items().size(), 1);
}

// With only News left and its place unchanged, nothing differs from the device, yet the success
// message still counts one node.
TEST_F(RestoreBookmarks, NodesTheDeviceHasOpenNoSession) {
    delete chosenBar->children.takeLast();
    delete chosenBar->children.takeLast();
    play({});
    const workerrun::Outcome out = restore({chosenBar});
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(out.boxes.value(0), QStringLiteral("IDS_SUC_RESTORE_%1_BOOKMARKS").arg(1));
    EXPECT_TRUE(sync->receivedNames().isEmpty());
    EXPECT_EQ(db.count(), 2);
}

}  // namespace
