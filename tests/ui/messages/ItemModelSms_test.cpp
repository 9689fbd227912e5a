// The message list and the conversation list.
#include "ui/messages/ItemModelSMSHandle.h"
#include "ui/messages/ItemModelSms.h"

#include "TestHelpers.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace modeltest;

// Two handles, Ann with a display name and Bob without, and two chats: single with Ann, and group
// with both. The chats keep pointers to the handles, so a Fixture must outlive any model that
// reads its chats.
struct Fixture {
    _MsgHandle ann{1, QStringLiteral("+15550001"), {}, QStringLiteral("SMS"), {}, QStringLiteral("Ann"), {}};
    _MsgHandle bob{2, QStringLiteral("+15550002"), {}, QStringLiteral("SMS"), {}, {}, {}};
    _MsgChat single;
    _MsgChat group;
    Fixture() {
        single.rowid = 1;
        single.participants.insert(ann.id, &ann);
        group.rowid = 2;
        group.participants.insert(ann.id, &ann);
        group.participants.insert(bob.id, &bob);
    }
};

// All messages share the date 700000000, so the date column is the same in every case.
std::unique_ptr<_MsgMessage> message(const char* service, int fromMe, _MsgChat* chat, const char* text) {
    auto m = std::make_unique<_MsgMessage>();
    m->service = QString::fromLatin1(service);
    m->is_from_me = fromMe;
    m->chat = chat;
    m->text = QString::fromLatin1(text);
    m->date = 700000000;
    return m;
}

struct SmsRowCase {
    const char* name;
    const char* service;
    int fromMe;
    // A nonzero item type marks a group event, whose row shows the group's name and no direction.
    int itemType;
    bool salvaged;
    const char* icon;
    const char* flag;
    QColor background;
};

class SmsRows : public ::testing::TestWithParam<SmsRowCase> {};

TEST_P(SmsRows, ShowServiceDirectionAndState) {
    const SmsRowCase& c = GetParam();
    Fixture f;
    auto m = message(c.service, c.fromMe, &f.group, "hello");
    // The message is put in the group chat with Ann as its handle.
    m->item_type = c.itemType;
    m->isSalvaged = c.salvaged;
    m->handle = &f.ann;
    ItemModelSms model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMessages({m.get()});
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/") + QLatin1String(c.icon))));
    EXPECT_EQ(text(model, 0, 1), QString::fromLatin1(c.flag));
    // Messages from me get a green background and received ones white.
    EXPECT_EQ(background(model, 0), c.background);
    const QVariant fg = model.index(0, 3).data(Qt::ForegroundRole);
    // A foreground colour, red, is set only on salvaged messages.
    EXPECT_EQ(fg.isValid(), c.salvaged);
    if (c.salvaged) {
        EXPECT_EQ(fg.value<QBrush>().color(), QColor(255, 0, 0));
    }
    // Column 2 shows the group's name for a group event and the message's chat label otherwise.
    EXPECT_EQ(text(model, 0, 2), c.itemType ? f.group.displayName(false) : m->chatLabel());
    EXPECT_EQ(text(model, 0, 3), m->displayText());
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("8 Mar 2023 20:26:40"));  // 700000000 s after 2001, UTC, C locale
    // Rows have a fixed height of 23, with no width.
    EXPECT_EQ(model.index(0, 2).data(Qt::SizeHintRole).toSize(), QSize(0, 23));
}

const QColor kGreen(245, 255, 226), kWhite(255, 255, 255);

INSTANTIATE_TEST_SUITE_P(
    Messages, SmsRows,
    ::testing::Values(SmsRowCase{"sentIMessage", "iMessage", 1, 0, false, "imsg-send.png", "To", kGreen},
                      SmsRowCase{"receivedIMessageCapitals", "IMESSAGE", 0, 0, false, "imsg-rec.png", "From", kWhite},
                      SmsRowCase{"receivedSms", "SMS", 0, 0, false, "icon_sms-receive.png", "From", kWhite},
                      SmsRowCase{"sentSalvagedSms", "SMS", 1, 0, true, "icon_sms-sent.png", "To", kGreen},
                      SmsRowCase{"groupEvent", "iMessage", 0, 1, false, "imsg-rec.png", "", kWhite}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ItemModelSms, FlatIndexesAndRanges) {
    Fixture f;
    auto a = message("SMS", 0, &f.single, "a");
    auto b = message("SMS", 1, &f.single, "b");
    ItemModelSms model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMessages({a.get(), b.get()});
    EXPECT_EQ(model.rowCount(), 2);
    // The list is flat: no row has children in any column.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 2)), 0);
    // Only column 0 carries the message pointer; other columns carry none.
    EXPECT_EQ(model.index(1, 0).internalPointer(), b.get());
    EXPECT_EQ(model.index(1, 2).internalPointer(), nullptr);
    // rowIndex returns an invalid index for rows outside 0..rowCount()-1.
    EXPECT_FALSE(model.rowIndex(-1).isValid());
    EXPECT_FALSE(model.rowIndex(2).isValid());
    EXPECT_EQ(model.rowIndex(1), model.index(1, 0));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Content"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    const QModelIndex stale = model.index(1, 3);  // kept by a view across the switch
    model.setMessages({b.get()});  // switching conversations
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("To"));
    // The stale index points at row 1, which is gone after the switch, so it gives an invalid
    // value and not another message's data.
    EXPECT_FALSE(model.data(stale).isValid());
    EXPECT_FALSE(model.data(stale, Qt::BackgroundRole).isValid());
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // After clear, even an index asked for row 0 gives no data.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

TEST(ItemModelSMSHandle, NewestConversationFirstWithTintAndGroupIcon) {
    Fixture f;
    _MsgChat other;
    other.display_name = QStringLiteral("Team");
    // Each pair is a list of chats and a sort key. The fourth pair holds no chat and shows up as a
    // row with empty text.
    QList<MsgChatGroup> list{{{&f.single}, 10}, {{&f.group}, 30}, {{&other}, 20}, {{}, 5}};
    ItemModelSMSHandle model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setChats(list);
    // setChats sorts the caller's list in place by the key, largest first: 30, 20, 10, 5.
    EXPECT_EQ(list[0].second, 30);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(model, 0, 0), f.group.displayName(false));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("Team"));
    // The single chat shows only the participant's name.
    EXPECT_EQ(text(model, 2, 0), QStringLiteral("Ann"));  // the short form: name without address
    EXPECT_EQ(text(model, 3, 0), QString());
    // Only row 0 is tinted here; row 1 is white.
    EXPECT_EQ(background(model, 0), QColor(242, 246, 249));
    EXPECT_EQ(background(model, 1), kWhite);
    // The chat with several participants gets the group icon and the single chat the handle icon;
    // the row with no chat gets no icon.
    EXPECT_TRUE(sameImage(decoration(model, 0), icon18(QStringLiteral(":/res/icons/group.png"))));
    EXPECT_TRUE(sameImage(decoration(model, 2), icon18(QStringLiteral(":/res/icons/sms_handle.png"))));
    EXPECT_FALSE(model.index(3, 0).data(Qt::DecorationRole).isValid());
    // The list has no column header.
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    // A deleted conversation goes, then the list is reset to fewer rows.
    model.removeNode(model.roots.first());
    // Removing the first root drops the group chat, so Team moves up to row 0.
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Team"));
    QList<MsgChatGroup> fewer{{{&f.single}, 10}};
    model.setChats(fewer);
    // Setting a shorter list resets the rows to its length.
    EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
