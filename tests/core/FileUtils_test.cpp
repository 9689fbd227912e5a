#include "core/FileUtils.h"

#include "BuildConfig.h"
#include "TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kId = QString::fromLatin1(buildconfig::productId);

QString redirectFile() { return QDir(appDataBaseDir()).filePath(kId + QStringLiteral(".redirect")); }

class DataRoot : public ::testing::Test {
protected:
    void SetUp() override {
        fileutils_testing::resetDataRoot();
        QDir(appDataBaseDir()).removeRecursively();
    }
    void TearDown() override { fileutils_testing::resetDataRoot(); }
    QTemporaryDir outside;
};

TEST_F(DataRoot, DefaultsToProductFolderInBrandFolderWithPrivateMode) {
    const QDir root = appDataDir();
    EXPECT_EQ(root.absolutePath(), QDir(appDataBaseDir()).filePath(kId));
    EXPECT_TRUE(appDataBaseDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    EXPECT_TRUE(appDataBaseDir().endsWith(QStringLiteral("/QuilloBarte")));
    ASSERT_TRUE(root.exists());
    EXPECT_EQ(QFileInfo(root.absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(localDatabasesDir().absolutePath(), root.filePath(QStringLiteral("local_databases")));
    EXPECT_TRUE(localDatabasesDir().exists());
}

// XDG_DATA_HOME may name a path through missing folders: every folder made
// on the way is private; an existing root open to others is closed.
TEST_F(DataRoot, EveryFolderMadeOnTheWayIsPrivateAndAnOpenRootIsClosed) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString home = outside.filePath(QStringLiteral("a/b"));
    qputenv("XDG_DATA_HOME", home.toUtf8());
    const QString root = appDataDir().absolutePath();
    qputenv("XDG_DATA_HOME", saved);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions any = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                         QFileDevice::ExeOther;
    for (const QString& made : {outside.filePath(QStringLiteral("a")), home, QFileInfo(root).absolutePath(), root})
        EXPECT_EQ(QFileInfo(made).permissions() & any, ownerOnly) << made.toStdString();

    ASSERT_TRUE(QFile::setPermissions(root, any));
    fileutils_testing::resetDataRoot();
    qputenv("XDG_DATA_HOME", home.toUtf8());
    appDataDir();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(QFileInfo(root).permissions() & any, ownerOnly);
}

TEST(FileHelpers, CacheFolderNameIsTheIdOrItsHash) {
    for (const QString& id : {QStringLiteral("00008020-001A2B3C4D5E"), QStringLiteral("a.b_c"), QString(255, u'a')})
        EXPECT_EQ(cacheFolderName(id), id);
    // Names that leave the folder, that a folder cannot hold, or are too long.
    for (const QString& bad : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a b"),
                               QString(), QStringLiteral("x\ny"), QString(256, u'a')})
        EXPECT_EQ(cacheFolderName(bad), md5Hex(bad)) << bad.toStdString();
}

TEST_F(DataRoot, RedirectNamesTheFolderThatHoldsTheRoot) {
    QDir().mkpath(appDataBaseDir());
    setDataFolderRedirect(outside.path());
    EXPECT_EQ(testutil::readFile(redirectFile()), outside.path().toUtf8());
    EXPECT_EQ(appDataDir().absolutePath(), QDir(outside.path()).filePath(kId));
    EXPECT_TRUE(QFileInfo(QDir(outside.path()).filePath(kId)).isDir());
}

struct RedirectCase {
    const char* name;
    QByteArray content;  // "@" stands for an existing folder
    bool used;
};

class Redirect : public DataRoot, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirect, IsUsedOnlyForAnExistingFolder) {
    QByteArray content = GetParam().content;
    content.replace("@", outside.path().toUtf8());
    testutil::writeFile(redirectFile(), content);
    EXPECT_EQ(dataFolderRedirect(), GetParam().used ? outside.path() : QString());
    const QString expectedParent = GetParam().used ? outside.path() : appDataBaseDir();
    EXPECT_EQ(appDataDir().absolutePath(), QDir(expectedParent).filePath(kId));
}

INSTANTIATE_TEST_SUITE_P(Cases, Redirect,
                         ::testing::Values(RedirectCase{"existing", "@", true},
                                           RedirectCase{"endsAtNul", QByteArray("@\0junk", 6), true},
                                           RedirectCase{"trailingLineBreak", "@\n", false},
                                           RedirectCase{"missingFolder", "@/nowhere", false},
                                           RedirectCase{"empty", "", false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SetDataFolderRedirect, DoesNothingWithoutBrandFolder) {
    QDir(appDataBaseDir()).removeRecursively();
    setDataFolderRedirect(QStringLiteral("/tmp"));
    EXPECT_FALSE(QFileInfo::exists(redirectFile()));
}

struct UniqueCase {
    const char* name;
    QStringList existing;
    QString asked;
    QString expected;
};

class UniqueFilePath : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(UniqueFilePath, FindsFirstFreeName) {
    QTemporaryDir dir;
    for (const QString& f : GetParam().existing)
        testutil::writeFile(dir.filePath(f), "x");
    EXPECT_EQ(uniqueFilePath(dir.filePath(GetParam().asked)), dir.filePath(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueFilePath,
    ::testing::Values(UniqueCase{"free", {}, "photo.jpg", "photo.jpg"},
                      UniqueCase{"secondTaken", {"photo.jpg", "photo(1).jpg"}, "photo.jpg", "photo(2).jpg"},
                      UniqueCase{"keepsWholeSuffix", {"archive.tar.gz"}, "archive.tar.gz", "archive(1).tar.gz"},
                      UniqueCase{"noSuffix", {"README"}, "README", "README(1)"},
                      UniqueCase{"folderTaken", {"out/x"}, "out", "out(1)"}),
    [](const auto& i) { return std::string(i.param.name); });

struct UniqueNameCase {
    const char* name;
    QStringList taken;  // asked for in this order before
    QString asked;
    QString expected;
};

class UniqueName : public ::testing::TestWithParam<UniqueNameCase> {};

TEST_P(UniqueName, NumbersANameAlreadyGiven) {
    QSet<QString> used;
    for (const QString& name : GetParam().taken)
        uniqueName(name, used);
    EXPECT_EQ(uniqueName(GetParam().asked, used), GetParam().expected);
    EXPECT_TRUE(used.contains(GetParam().expected.toLower()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueName,
    ::testing::Values(UniqueNameCase{"free", {"b.jpg"}, "a.jpg", "a.jpg"},
                      UniqueNameCase{"caseIgnored", {"A.JPG"}, "a.jpg", "a(1).jpg"},
                      UniqueNameCase{"numberedNameTakenToo", {"a.jpg", "a(1).jpg"}, "a.jpg", "a(2).jpg"},
                      UniqueNameCase{"givenNumberKept", {"a.jpg", "a.jpg"}, "a(1).jpg", "a(1)(1).jpg"},
                      UniqueNameCase{"keepsWholeSuffix", {"x.tar.gz"}, "x.tar.gz", "x(1).tar.gz"},
                      UniqueNameCase{"leadingDotIsName", {".profile"}, ".profile", ".profile(1)"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(FileHelpers, SafeFileNameAndMd5) {
    const struct {
        const char* in;
        const char* out;
    } names[] = {{" a:b?c ", "abc"},     {"\\/:*?\"<>|x", "x"}, {"a\tb\nc", "abc"}, {"../..", "...."},
                 {"..", ""},             {" . ", ""},          {"/.", ""},        {"", ""},
                 {"Ann (+44 7700)", "Ann (+44 7700)"}};
    for (const auto& n : names)
        EXPECT_EQ(safeFileName(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;
    EXPECT_EQ(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(md5Hex(QString::fromUtf8("ä")), QStringLiteral("8419b71c87a225a2c70b50486fbee545"));
}

struct CutCase {
    const char* name;
    QString in;
    QString out;
};

class SafeFileNameCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(SafeFileNameCut, FitsTheDiskBetweenCharacters) {
    const QString out = safeFileName(GetParam().in);
    EXPECT_EQ(out, GetParam().out);
    EXPECT_LE(out.toUtf8().size(), kMaxFileNameBytes);
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one surrogate pair, 4 bytes in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileNameCut,
    ::testing::Values(
        CutCase{"fitsAsItIs", QString(196, u'b') + ".txt", QString(196, u'b') + ".txt"},
        CutCase{"asciiKeepsItsExtension", QString(250, u'a') + ".jpg", QString(196, u'a') + ".jpg"},
        CutCase{"cjk", QString(100, QChar(0x65E5)) + ".jpg", QString(65, QChar(0x65E5)) + ".jpg"},
        CutCase{"surrogatePairIsNotSplit", QString(195, u'a') + kEmoji + kEmoji + ".png", QString(195, u'a') + ".png"},
        CutCase{"twoByteCharacterIsNotSplit", QString(199, u'a') + QString(2, QChar(0xE9)), QString(199, u'a')},
        CutCase{"loneSurrogateCountsAsReplacement", QString(198, u'a') + QChar(0xD800) + "zz", QString(198, u'a')},
        CutCase{"longExtensionIsCutWithTheName", "a." + QString(250, u'x'), "a." + QString(198, u'x')},
        CutCase{"blankAtTheCutIsTrimmed", QString(195, u'a') + "  bbbbbbbbbb.jpg", QString(195, u'a') + ".jpg"},
        CutCase{"cleanedFirst", QString(300, u'/') + "short.txt", "short.txt"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RemoveDirRecursively, RemovesHiddenEntriesAndNeverFollowsLinks) {
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    testutil::writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    testutil::writeFile(tree + QStringLiteral("/a/.hidden"), "h");
    testutil::writeFile(tree + QStringLiteral("/a/b/file.txt"), "f");
    testutil::writeFile(tree + QStringLiteral("/.dot/x"), "x");
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/a/link")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/filelink")));

    EXPECT_TRUE(removeDirRecursively(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(testutil::readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(removeDirRecursively(tree));  // already gone
}

TEST(IsInsideFolder, RejectsEscapes) {
    const QString base = QStringLiteral("/data/db");
    EXPECT_TRUE(isInsideFolder(base, QStringLiteral("file-relay/a.jpg")));
    EXPECT_TRUE(isInsideFolder(base, QStringLiteral("a/../b.jpg")));
    EXPECT_FALSE(isInsideFolder(base, QStringLiteral("../x")));
    EXPECT_FALSE(isInsideFolder(base, QStringLiteral("a/../../x")));
    EXPECT_FALSE(isInsideFolder(base, QStringLiteral("/etc/passwd")));
    EXPECT_FALSE(isInsideFolder(base, QStringLiteral(".")));
    EXPECT_FALSE(isInsideFolder(base, QString()));
    EXPECT_FALSE(isInsideFolder(base, QStringLiteral("../db2/x")));
}

}  // namespace
