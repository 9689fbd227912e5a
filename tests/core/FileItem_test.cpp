#include "core/FileItem.h"

#include "TestHelpers.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

_FileItem* add(_FileItem* parent, bool folder, const char* path) {
    auto* item = new _FileItem(parent, folder, QString::fromUtf8(path), {}, false, true, false);
    if (parent)
        parent->children << item;
    return item;
}

TEST(FileItem, NameIsTheLastPathComponent) {
    const _FileItem file(nullptr, false, QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), {}, true, true, true,
                         QStringLiteral("com.example"));
    EXPECT_EQ(file.name, "IMG_0001.JPG");
    EXPECT_EQ(file.appId, "com.example");
    EXPECT_EQ(file.size, 0);
    EXPECT_FALSE(file.time.isValid());
    const _FileItem entry(nullptr, true, {}, QStringLiteral("Apps"), false, false, false);
    EXPECT_TRUE(entry.name.isEmpty());
    EXPECT_EQ(entry.text, "Apps");
    _FileItem root(nullptr, true, QStringLiteral("/"), {}, false, false, false);
    _FileItem child(&root, false, QStringLiteral("/a"), {}, false, false, false);
    EXPECT_EQ(child.parent, &root);
    EXPECT_TRUE(root.children.isEmpty());  // the creator appends
}

TEST(FileItem, FileCountCoversTheSubtree) {
    std::unique_ptr<_FileItem> single(add(nullptr, false, "/f"));
    EXPECT_EQ(single->fileCount(), 1);
    std::unique_ptr<_FileItem> folder(add(nullptr, true, "/d"));
    EXPECT_EQ(folder->fileCount(), 0);
    add(folder.get(), false, "/d/1");
    add(folder.get(), false, "/d/2");
    _FileItem* sub = add(folder.get(), true, "/d/s");
    for (const char* p : {"/d/s/1", "/d/s/2", "/d/s/3"})
        add(sub, false, p);
    add(sub, true, "/d/s/empty");
    EXPECT_EQ(folder->fileCount(), 5);
}

TEST(FileItem, DeletingATopItemReleasesItsSubtree) {
    const QString shared = QString::fromLatin1("shared text");  // not static data: it has a reference count
    auto* top = add(nullptr, true, "/top");
    _FileItem* sub = add(top, true, "/top/sub");
    for (_FileItem* item : {add(sub, false, "/top/sub/a"), add(top, false, "/top/b"), sub})
        item->text = shared;
    ASSERT_FALSE(shared.isDetached());
    delete top;
    EXPECT_TRUE(shared.isDetached());
}

TEST(FileItem, NamesSortIgnoringCase) {
    std::unique_ptr<_FileItem> folder(add(nullptr, true, "/d"));
    for (const char* p : {"/d/b.txt", "/d/A.txt", "/d/a.TXT"})
        add(folder.get(), false, p);
    QList<_FileItem*> list = folder->children;
    std::sort(list.begin(), list.end(), fileItemNameLessThan);
    EXPECT_EQ(list[2]->name, "b.txt");
    EXPECT_EQ(list[0]->name.toLower(), "a.txt");
    EXPECT_EQ(list[1]->name.toLower(), "a.txt");
}

}  // namespace
