#include "core/MsgChat.h"
#include "core/MsgHandle.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

_MsgHandle handle(const char* id, const char* name = "") {
    _MsgHandle h;
    h.id = QString::fromUtf8(id);
    h._ct_name = QString::fromUtf8(name);
    return h;
}

TEST(MsgHandle, DisplayNamePrefersTheContactName) {
    EXPECT_EQ(handle("+4412345", "Ann").displayName(true), "Ann (+4412345)");
    EXPECT_EQ(handle("+4412345", "Ann").displayName(false), "Ann");
    EXPECT_EQ(handle("+4412345").displayName(true), "+4412345");
    EXPECT_EQ(handle("+4412345").displayName(false), "+4412345");
    EXPECT_EQ(_MsgHandle().service, "SMS");
}

TEST(MsgChat, DisplayNameFallsBackToParticipantsThenUnknown) {
    _MsgChat chat;
    EXPECT_EQ(chat.displayName(true), "Unknown");
    EXPECT_FALSE(chat.isGroup());

    _MsgHandle ann = handle("+4412345", "Ann");
    _MsgHandle bob = handle("+4400000");
    chat.participants.insert(ann.id, &ann);
    EXPECT_FALSE(chat.isGroup());
    chat.participants.insert(bob.id, &bob);
    EXPECT_TRUE(chat.isGroup());
    // Ordered by handle id, so the title is the same on every run.
    EXPECT_EQ(chat.displayName(true), "+4400000, Ann (+4412345)");
    EXPECT_EQ(chat.displayName(false), "+4400000, Ann");

    chat.display_name = QStringLiteral("Family");
    EXPECT_EQ(chat.displayName(true), "Family");
}

TEST(MsgChat, Defaults) {
    const _MsgChat c;
    EXPECT_EQ(c.style, 45);
    EXPECT_EQ(c.state, 3);
    EXPECT_EQ(c.service_name, "SMS");
    EXPECT_EQ(c.account_login, "E:");
    EXPECT_EQ(c._last, 0);
}

}  // namespace
