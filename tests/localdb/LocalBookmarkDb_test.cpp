#include "localdb/LocalBookmarkDb.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Access to the file's rows beside the interface.
class BookmarkFile : public LocalBookmarkDb {
public:
    using LocalBookmarkDb::LocalBookmarkDb;
    Sqlite3DB& connection() {
        ensureOpen();
        return db;
    }
    qint64 rows() {
        Sqlite3Cursor c = connection().queryThrow("select count(*) from bookmarks");
        c.moveNext();
        return c.getInt64(0);
    }
};

_Bookmark* folder(_Bookmark* parent, const char* title, int order = 0) {
    auto* f = new _Bookmark(parent, 1, QString::fromUtf8(title), QString(), order, QStringLiteral("f"));
    if (parent)
        parent->children.append(f);
    return f;
}

_Bookmark* mark(_Bookmark* parent, const char* title, const char* url, int order = 0) {
    auto* b = new _Bookmark(parent, 0, QString::fromUtf8(title), QString::fromUtf8(url), order, QStringLiteral("b"));
    if (parent)
        parent->children.append(b);
    return b;
}

QStringList titles(const QList<_Bookmark*>& nodes) {
    QStringList out;
    for (const _Bookmark* n : nodes)
        out << n->title;
    return out;
}

class LocalBookmarkDbTest : public ::testing::Test {
protected:
    LocalBookmarkDbTest() : db(dir.filePath(QStringLiteral("bookmarks.db"))) {}
    QTemporaryDir dir;
    BookmarkFile db;
};

TEST_F(LocalBookmarkDbTest, SameTreeTwiceWritesNothingTheSecondTime) {
    std::unique_ptr<_Bookmark> root(folder(nullptr, "Bar"));
    mark(root.get(), "One", "http://one.example/");
    _Bookmark* sub = folder(root.get(), "Sub", 1);
    mark(sub, "Two", "http://two.example/");
    QList<_Bookmark*> inserted;
    db.beginTransaction();
    db.insertBookmarkTree(root.get(), &inserted);
    db.endTransaction(true);
    EXPECT_EQ(titles(inserted), (QStringList{"Bar", "One", "Sub", "Two"}));
    EXPECT_EQ(db.count(), 2);

    inserted.clear();
    db.insertBookmarkTree(root.get(), &inserted);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(db.rows(), 4);

    sub->orderIndex = 7;  // a changed position is written
    db.insertBookmarkTree(root.get(), &inserted);
    EXPECT_TRUE(inserted.isEmpty());
    QList<_Bookmark*> loaded = db.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0]->children.last()->orderIndex, 7);
    qDeleteAll(loaded);
}

// A hostile device may nest folders far deeper than the stack reaches:
// storing, reading and deleting such a tree never recurses.
TEST_F(LocalBookmarkDbTest, ADeepTreeIsStoredLoadedAndDeletedWithoutRecursion) {
    constexpr int kDepth = 100000;
    std::unique_ptr<_Bookmark> root(folder(nullptr, "top"));
    _Bookmark* f = root.get();
    for (int i = 0; i < kDepth; ++i)
        f = folder(f, "f");
    _Bookmark* leaf = mark(f, "leaf", "https://leaf.example/");
    db.insertBookmarkTree(root.get(), nullptr);
    EXPECT_EQ(db.rows(), kDepth + 2);
    db.insertBookmarkTree(leaf, nullptr);  // its folders are found, one by one, from the top
    EXPECT_EQ(db.rows(), kDepth + 2);
    EXPECT_EQ(db.count(), 1);
    const QList<_Bookmark*> loaded = db.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first()->countBookmarks(), 1);
    db.beginTransaction();
    db.deleteBookmark(loaded.first());
    db.endTransaction(true);
    EXPECT_EQ(db.rows(), 0);
    qDeleteAll(loaded);
}

TEST_F(LocalBookmarkDbTest, AddressesMatchInAnyCaseTitlesExactly) {
    std::unique_ptr<_Bookmark> a(folder(nullptr, "A"));
    mark(a.get(), "x", "http://Site.example/Path");
    mark(a.get(), "y", "HTTP://SITE.EXAMPLE/PATH");
    folder(a.get(), "Work");
    folder(a.get(), "work");
    std::unique_ptr<_Bookmark> b(folder(nullptr, "B"));
    mark(b.get(), "x", "http://site.example/path");
    QList<_Bookmark*> inserted;
    db.insertBookmarkTree(a.get(), &inserted);
    db.insertBookmarkTree(b.get(), &inserted);
    EXPECT_EQ(titles(inserted), (QStringList{"A", "x", "Work", "work", "B", "x"}));
}

TEST_F(LocalBookmarkDbTest, MissingAncestorsComeFirstWithoutTheirOtherChildren) {
    std::unique_ptr<_Bookmark> top(folder(nullptr, "Top"));
    _Bookmark* mid = folder(top.get(), "Mid");
    mark(top.get(), "Sibling", "http://sibling/");
    _Bookmark* leaf = mark(mid, "Leaf", "http://leaf/");
    QList<_Bookmark*> inserted;
    db.insertBookmarkTree(leaf, &inserted);
    EXPECT_EQ(titles(inserted), (QStringList{"Top", "Mid", "Leaf"}));
    EXPECT_EQ(db.rows(), 3);
    QList<_Bookmark*> loaded = db.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(titles(loaded[0]->children), QStringList{"Mid"});
    EXPECT_EQ(titles(loaded[0]->children[0]->children), QStringList{"Leaf"});
    EXPECT_EQ(loaded[0]->children[0]->children[0]->parent, loaded[0]->children[0]);
    qDeleteAll(loaded);
}

TEST_F(LocalBookmarkDbTest, LoadListsBookmarksBeforeFoldersAndDropsOrphans) {
    Sqlite3DB& c = db.connection();
    c.executeThrow("insert into bookmarks(id,parent,type,title,url,order_index,src_id) values"
                   "(1,null,1,'F',null,0,''),(2,null,0,'B2','u2',5,''),(3,null,0,'B1','u1',1,''),"
                   "(4,1,0,'in F','u3',0,''),(5,2,0,'under a bookmark','u4',0,''),(6,99,1,'lost','',0,'')");
    EXPECT_EQ(db.count(), 4);
    QList<_Bookmark*> roots = db.load();
    EXPECT_EQ(titles(roots), (QStringList{"B1", "B2", "F"}));
    ASSERT_EQ(roots.size(), 3);
    EXPECT_TRUE(roots[2]->url.isEmpty());
    EXPECT_EQ(roots[1]->url, QStringLiteral("u2"));
    EXPECT_EQ(titles(roots[2]->children), QStringList{"in F"});
    EXPECT_TRUE(roots[1]->children.isEmpty());
    qDeleteAll(roots);
}

TEST_F(LocalBookmarkDbTest, DeleteTakesTheNodeAndItsListedChildren) {
    std::unique_ptr<_Bookmark> root(folder(nullptr, "Root"));
    mark(root.get(), "a", "http://a/");
    mark(root.get(), "b", "http://b/");
    db.insertBookmarkTree(root.get(), nullptr);
    db.connection().executeThrow("insert into bookmarks(parent,type,title,url,order_index,src_id) values(null,1,'Other',null,0,'')");
    QList<_Bookmark*> loaded = db.load();
    ASSERT_EQ(loaded.size(), 2);
    db.beginTransaction();
    EXPECT_EQ(titles(loaded), (QStringList{"Root", "Other"}));  // same order index: by id
    db.deleteBookmark(loaded[0]);
    db.endTransaction(true);
    qDeleteAll(loaded);
    loaded = db.load();
    EXPECT_EQ(titles(loaded), QStringList{"Other"});
    EXPECT_EQ(db.rows(), 1);
    qDeleteAll(loaded);
    EXPECT_EQ(db.count(), 0);
}

}  // namespace

namespace {

// A tree that fails half-way inside the caller's transaction must not let
// that transaction commit what came before it.
TEST_F(LocalBookmarkDbTest, FailedTreeInsideTheCallersTransactionIsNeverCommitted) {
    db.connection().executeThrow("CREATE TRIGGER refuse BEFORE INSERT ON bookmarks WHEN new.title='boom'"
                                 " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::unique_ptr<_Bookmark> good(folder(nullptr, "Good"));
    mark(good.get(), "One", "http://one.example/");
    std::unique_ptr<_Bookmark> bad(folder(nullptr, "Bad"));
    mark(bad.get(), "boom", "http://boom.example/");
    QList<_Bookmark*> inserted;
    db.beginTransaction();
    db.insertBookmarkTree(good.get(), &inserted);
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_THROW(db.insertBookmarkTree(bad.get(), &inserted), std::exception);
    EXPECT_EQ(inserted.size(), 2);  // the failed call's nodes are taken out again
    EXPECT_THROW(db.endTransaction(true), std::runtime_error);
    EXPECT_EQ(db.rows(), 0);
    EXPECT_EQ(db.count(), 0);
}

}  // namespace
