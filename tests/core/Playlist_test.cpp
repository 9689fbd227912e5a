#include "core/Playlist.h"

#include "TestHelpers.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

_Playlist playlist(const char* name, QStringList members) {
    _Playlist p(3);
    p.name = QString::fromUtf8(name);
    p.members = std::move(members);
    return p;
}

TEST(Playlist, KeyIsMd5OfNameThenMembersJoinedWithSlash) {
    EXPECT_EQ(playlist("Mix", {"A", "B"}).hash(), "30687e0d780ff9b67d89fe535e6e20b1");
    EXPECT_EQ(playlist("Mix", {}).hash(), "3037bfcfe8ff40986452eec97ea71b84");
    EXPECT_EQ(playlist("", {}).hash(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Playlist, SortsByLowerCaseName) {
    QList<_Playlist> list{playlist("work", {}), playlist("Home", {}), playlist("alpha", {})};
    std::sort(list.begin(), list.end(), playlistNameLessThan);
    EXPECT_EQ(list[0].name, "alpha");
    EXPECT_EQ(list[1].name, "Home");
    EXPECT_EQ(list[2].name, "work");
    EXPECT_EQ(_Playlist().id, 0);
}

}  // namespace
