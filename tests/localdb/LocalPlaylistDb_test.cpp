#include "localdb/LocalPlaylistDb.h"

#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

_Playlist playlist(const char* name, QStringList members) {
    _Playlist p;
    p.name = QString::fromUtf8(name);
    p.members = std::move(members);
    return p;
}

class PlaylistFile : public LocalPlaylistDb {
public:
    using LocalPlaylistDb::LocalPlaylistDb;
    Sqlite3DB& connection() {
        ensureOpen();
        return db;
    }
};

class LocalPlaylistDbTest : public ::testing::Test {
protected:
    LocalPlaylistDbTest() : db(dir.filePath(QStringLiteral("playlists.db"))) {}
    QTemporaryDir dir;
    PlaylistFile db;
};

TEST_F(LocalPlaylistDbTest, OnePlaylistPerKey) {
    EXPECT_EQ(db.count(), 0);
    const qint64 id = db.insertPlaylist(playlist("Mix", {"A", "B"}));
    EXPECT_EQ(db.insertPlaylist(playlist("Mix", {"A", "B"})), id);
    EXPECT_NE(db.insertPlaylist(playlist("Mix", {"B", "A"})), id);
    EXPECT_NE(db.insertPlaylist(playlist("Mix", {"C"})), id);
    EXPECT_EQ(db.count(), 3);
    db.deletePlaylist(id);
    EXPECT_NO_THROW(db.deletePlaylist(99999));
    EXPECT_EQ(db.count(), 2);
}

TEST_F(LocalPlaylistDbTest, NamesInByteOrderAndEmptyMembers) {
    db.insertPlaylist(playlist("b", {"x"}));
    db.insertPlaylist(playlist("A", {"x"}));
    db.insertPlaylist(playlist("a", {}));
    const QList<_Playlist> all = db.load();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].name, QStringLiteral("A"));
    EXPECT_EQ(all[1].name, QStringLiteral("a"));
    EXPECT_EQ(all[1].members, QStringList{QString()});
    EXPECT_EQ(all[2].name, QStringLiteral("b"));
}

struct MemberCase { const char* name; QStringList members; };
class PlaylistMembers : public LocalPlaylistDbTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(PlaylistMembers, ComeBackWhole) {
    const _Playlist stored = playlist("P", GetParam().members);
    db.insertPlaylist(stored);
    const _Playlist back = db.load().value(0);
    EXPECT_EQ(back.members, stored.members);
    EXPECT_EQ(back.hash(), stored.hash());
    EXPECT_EQ(db.insertPlaylist(back), back.id);  // the same playlist again
    EXPECT_EQ(db.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PlaylistMembers,
    ::testing::Values(MemberCase{"plain", {"One", "Two"}},
                      MemberCase{"slash", {"AC/DC - Back in Black", "Other"}},
                      MemberCase{"backslash", {"C:\\music\\a.mp3", "\\"}},
                      MemberCase{"backslashBeforeSlash", {"a\\/b", "a\\", "/"}},
                      MemberCase{"emptyTitles", {"", "", "x"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(LocalPlaylistDbTest, OlderRowsWithPlainBackslashesReadAsStored) {
    db.connection().executeThrow("insert into playlists(name,members,hash) values('old','C:\\x.mp3/D:\\y.mp3','h')");
    EXPECT_EQ(db.load().value(0).members, (QStringList{"C:\\x.mp3", "D:\\y.mp3"}));
}

}  // namespace
