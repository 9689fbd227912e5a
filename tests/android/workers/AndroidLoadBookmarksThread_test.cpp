// The bookmarks loader against the simulated app.
#include "android/workers/AndroidLoadBookmarksThread.h"

#include "LoaderHarness.h"
#include "TestHelpers.h"

#include "core/Bookmark.h"
#include "localdb/LocalBookmarkDb.h"

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;

namespace {

// Builds one bookmarks item line: the id goes in as given, while the title and url each pass
// through b64, all joined by commas after the "$bookmark:" prefix.
QByteArray bookmark(const QByteArray& id, const QString& title, const QString& url) {
    return "$bookmark:" + id + "," + b64(title) + "," + b64(url);
}

// One stored bookmark as the tests compare it. The defaulted operator== compares all four fields,
// so a single EXPECT_EQ on a QList<Row> checks order, text, order index and source id together.
struct Row {
    QString title, url;
    int orderIndex;
    QString srcId;
    bool operator==(const Row&) const = default;
};
// googletest finds this through argument-dependent lookup and uses it to print a Row in failure
// messages, with the fields separated by "|".
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.title.toStdString() << "|" << r.url.toStdString() << "|" << r.orderIndex << "|" << r.srcId.toStdString();
}

class BookmarksLoad : public loadertest::LoaderTest {
protected:
    // Runs the loader once against a fresh cache, then reads the cache back. The roots become
    // rows, and every root must be of type 0 because the list is flat.
    Outcome load() {
        LocalBookmarkDb db(cachePath(QStringLiteral("bookmarks.db")));
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadBookmarksThread thread(&device, &db, &form, nullptr);
        const Outcome run = loadertest::runLoader(form, thread);
        // Each root is deleted once it has been copied into a Row, so the test owns what db.load()
        // returns.
        for (_Bookmark* root : db.load()) {
            EXPECT_EQ(root->type, 0);
            rows << Row{root->title, root->url, root->orderIndex, root->srcId};
            delete root;
        }
        return run;
    }
    QList<Row> rows;
};

// Two items arrive in one batch, with the larger order index first. The stored list comes back
// sorted by order index, so 5 ("Big") precedes 9.
TEST_F(BookmarksLoad, StoresAFlatListInTheOrderOfThePhonesIds) {
    serve(QStringLiteral("bookmarks"),
          {{},
           "$count:2",
           {{bookmark("9", QStringLiteral(u"N\u00E6r"), QStringLiteral("https://b.example/")),
             bookmark("4294967301", QStringLiteral("Big"), QStringLiteral("https://a.example/"))}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    // With two items announced, item 1 reports 1*100/2 = 50 and item 2 reports 100.
    EXPECT_EQ(run.steps, (QList<Step>{{50, "Bookmarks:1 / 2"}, {100, "Bookmarks:2 / 2"}}));
    // The phone receives one acknowledgement for the single batch and then the goodbye.
    EXPECT_EQ(received(QStringLiteral("bookmarks"), 2), (QStringList{"$batch:", "$bye:"}));
    // 4294967301 = 2^32 + 5: its order index is 5, its source id whole.
    EXPECT_EQ(rows, (QList<Row>{{"Big", "https://a.example/", 5, "4294967301"},
                                {QStringLiteral(u"N\u00E6r"), "https://b.example/", 9, "9"}}));
}

TEST_F(BookmarksLoad, SamplePhone) {
    const auto sample = samplePhone(2);
    EXPECT_EQ(load().result, 1);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].title, QStringLiteral(u"Recipes \u2013 \u00C6\u00D8\u00C5"));
}

// Two batches carry the same url. One row remains, and it keeps the first line's title and source
// id "5" but takes the order index 9 of the later line.
TEST_F(BookmarksLoad, SameAddressIsStoredOnceWithTheLaterOrder) {
    serve(QStringLiteral("bookmarks"),
          {{},
           "$count:2",
           {{bookmark("5", QStringLiteral("First"), QStringLiteral("https://a.example/"))},
            {bookmark("9", QStringLiteral("Second"), QStringLiteral("https://a.example/"))}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows, (QList<Row>{{"First", "https://a.example/", 9, "5"}}));
}

// With no title or url fields both come out empty, and the id 7 still fills both the order index
// and the source id.
TEST_F(BookmarksLoad, LineWithOnlyAnIdGivesAnEmptyBookmark) {
    serve(QStringLiteral("bookmarks"), {{}, "$count:1", {{"$bookmark:7"}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows, (QList<Row>{{"", "", 7, "7"}}));
}

// A call line inside a bookmarks batch ends the load with result 0. One message box carries the
// text listing the expected commands, the phone receives that same text b64-encoded after
// "$error:", and nothing is stored.
TEST_F(BookmarksLoad, ForeignItemFailsAndKeepsNothing) {
    serve(QStringLiteral("bookmarks"),
          {{}, "$count:2", {{bookmark("1", "A", "https://a.example/"), "$call:1,incoming"}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    const QString text = QStringLiteral("invalid command($end:,$bookmark:), $call:1,incoming");
    EXPECT_TRUE(run.boxes[0].contains(text));
    EXPECT_TRUE(receivedUntil(QStringLiteral("bookmarks"), QStringLiteral("$error:") + QString::fromLatin1(b64(text)))
                    .contains(QStringLiteral("$error:") + QString::fromLatin1(b64(text))));
    EXPECT_TRUE(rows.isEmpty());
}

}  // namespace
