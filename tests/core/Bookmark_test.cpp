#include "core/Bookmark.h"

#include "TestHelpers.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

_Bookmark* add(_Bookmark* parent, quint8 type, const char* title, int order = 0) {
    auto* b = new _Bookmark(parent, type, QString::fromUtf8(title), {}, order, {});
    if (parent)
        parent->children << b;
    return b;
}

TEST(Bookmark, ConstructorDoesNotLinkIntoParent) {
    _Bookmark root(nullptr, 1, QStringLiteral("Root"), {}, 0, QStringLiteral("r"), 9);
    _Bookmark child(&root, 0, QStringLiteral("A"), QStringLiteral("http://a"), 3, QStringLiteral("c"));
    EXPECT_EQ(child.parent, &root);
    EXPECT_TRUE(root.children.isEmpty());
    EXPECT_EQ(root.id, 9);
    EXPECT_EQ(child.id, 0);
    EXPECT_EQ(child.orderIndex, 3);
}

TEST(Bookmark, CountsBookmarksBelowTheNode) {
    std::unique_ptr<_Bookmark> root(add(nullptr, 1, "Root"));
    EXPECT_EQ(root->countBookmarks(), 0);
    _Bookmark* folder = add(root.get(), 1, "Folder");
    add(folder, 0, "a");
    add(folder, 0, "b");
    add(folder, 1, "Empty");
    EXPECT_EQ(folder->countBookmarks(), 2);
    add(root.get(), 0, "c");
    EXPECT_EQ(root->countBookmarks(), 3);
}

TEST(Bookmark, DeletingARootDeletesItsSubtree) {
    // Every node shares one title string; once the tree is gone the string is
    // held by this test alone.
    const QString title = QString::fromLatin1("shared title");  // not static data: it has a reference count
    auto* root = add(nullptr, 1, "Root");
    _Bookmark* folder = add(root, 1, "Folder");
    for (_Bookmark* b : {add(folder, 0, ""), add(folder, 0, ""), add(root, 0, ""), folder})
        b->title = title;
    ASSERT_FALSE(title.isDetached());
    delete root;
    EXPECT_TRUE(title.isDetached());
}

TEST(Bookmark, SiblingsSortByOrderIndexThenTitle) {
    std::unique_ptr<_Bookmark> root(add(nullptr, 1, "Root"));
    add(root.get(), 0, "two", 2);
    add(root.get(), 0, "zero", 0);
    add(root.get(), 0, "one", 1);
    add(root.get(), 0, "beta", 5);
    add(root.get(), 0, "Alpha", 5);
    add(root.get(), 0, "alpha", 6);
    add(root.get(), 0, "Beta", 6);
    QList<_Bookmark*> list = root->children;
    std::sort(list.begin(), list.end(), bookmarkLessThan);
    QStringList titles;
    for (const _Bookmark* b : list)
        titles << b->title;
    EXPECT_EQ(titles, QStringList({"zero", "one", "two", "Alpha", "beta", "Beta", "alpha"}));
}

// 300k nested folders, as a hostile bookmarks file may hold: counting and
// freeing them never overflows the stack.
TEST(Bookmark, DeepTreeIsCountedAndFreedWithoutRecursion) {
    auto* root = new _Bookmark(nullptr, 1, QStringLiteral("root"), QString(), 0, QString());
    _Bookmark* folder = root;
    for (int i = 0; i < 300000; ++i) {
        auto* child = new _Bookmark(folder, 1, QStringLiteral("f"), QString(), 0, QString());
        folder->children.append(child);
        folder = child;
    }
    folder->children.append(new _Bookmark(folder, 0, QStringLiteral("b"), QStringLiteral("https://x"), 0, QString()));
    EXPECT_EQ(root->countBookmarks(), 1);
    delete root;
}

}  // namespace
