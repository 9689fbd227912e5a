#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

constexpr QChar kObj(0xFFFC);
// 2014-03-03 21:05:00 UTC (the tests run with TZ=UTC) in seconds since 2001.
constexpr qint32 kDate = 1393880700 - 978307200;

// A message with its handles, chat and attachments alive as long as the fixture.
class Message : public ::testing::Test {
protected:
    _MsgMessage msg;
    _MsgHandle ann, bob;
    _MsgChat chat;
    std::vector<std::unique_ptr<_MsgAttachment>> atts;

    void SetUp() override {
        ann.id = QStringLiteral("+4412345");
        ann._ct_name = QStringLiteral("Ann");
        bob.id = QStringLiteral("+4400000");
        msg.date = kDate;
    }
    _MsgAttachment* attach(qint64 rowid, const char* mime, const char* filename = "") {
        atts.push_back(std::make_unique<_MsgAttachment>());
        _MsgAttachment* a = atts.back().get();
        a->rowid = rowid;
        a->mime_type = QString::fromLatin1(mime);
        a->filename = QString::fromUtf8(filename);
        msg.attachments.insert(QString::number(rowid), a);
        return a;
    }
};

TEST_F(Message, PlainTextDropsObjectReplacement) {
    msg.text = QStringLiteral("Hi") + kObj + QStringLiteral(" there") + kObj;
    EXPECT_EQ(msg.plainText(), "Hi there");
}

TEST_F(Message, SummaryOfTextWithAttachments) {
    msg.text = QStringLiteral("Hi") + kObj;
    attach(1, "IMAGE/JPEG");
    EXPECT_EQ(msg.summary(), "Hi [IMAGE]");

    msg.text = QString(kObj);
    msg.attachments.clear();
    attach(5, "text/x-vcard");
    EXPECT_EQ(msg.summary(), "[VCARD]");

    msg.text = QStringLiteral("  x  ");
    attach(9, "application/pdf");
    attach(2, "video/mp4");
    attach(7, "audio/amr");
    attach(8, "text/VCARD");
    EXPECT_EQ(msg.summary(), "x   [VIDEO] [VCARD] [AUDIO] [VCARD] [ATTA]");
}

struct EventCase {
    const char* name;
    int itemType;
    bool withHandle;
    bool withOther;
    int shareStatus;
    QString expected;
};

class MessageEvent : public Message, public ::testing::WithParamInterface<EventCase> {};

TEST_P(MessageEvent, SummaryIsTheSystemSentence) {
    const EventCase& c = GetParam();
    msg.item_type = c.itemType;
    msg.handle = c.withHandle ? &ann : nullptr;
    msg.otherHandle = c.withOther ? &bob : nullptr;
    msg.share_status = c.shareStatus;
    msg.group_title = QStringLiteral("Trip");
    EXPECT_EQ(msg.summary(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Msg, MessageEvent,
    ::testing::Values(
        EventCase{"added", 1, true, true, 0, "Ann Added +4400000 to the conversation.\n03 Mar 2014 9:05 PM"},
        EventCase{"addedByOwner", 1, false, true, 0, "You Added +4400000 to the conversation.\n03 Mar 2014 9:05 PM"},
        EventCase{"named", 2, true, false, 0, "Ann named the conversation \"Trip\".\n03 Mar 2014 9:05 PM"},
        EventCase{"leftWithoutHandle", 3, false, false, 0, "You left the conversation.\n03 Mar 2014 9:05 PM"},
        EventCase{"sharingStarted", 4, true, true, 0, "Ann started sharing location with +4400000.\n03 Mar 2014 9:05 PM"},
        EventCase{"sharingStopped", 4, true, false, 2, "Ann stopped sharing location with You.\n03 Mar 2014 9:05 PM"},
        EventCase{"other", 9, true, true, 0, "System Information.\n03 Mar 2014 9:05 PM"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Message, DateTimeIsLocalTimeOfSecondsSince2001) {
    EXPECT_EQ(msg.dateTime().toUTC(), QDateTime(QDate(2014, 3, 3), QTime(21, 5), Qt::UTC));
    msg.date = 0;
    EXPECT_EQ(msg.dateTime().toSecsSinceEpoch(), 978307200);
}

struct DateFieldCase {
    const char* name;
    qint64 since2001;
    qint32 field;
};

class MessageDateField : public ::testing::TestWithParam<DateFieldCase> {};

// Whichever epoch the seconds count from, a date 32 bits do not hold is no date, never a wrapped one.
TEST_P(MessageDateField, HoldsTheSecondsOrNone) {
    const DateFieldCase& c = GetParam();
    EXPECT_EQ(msgDateOfAppleSeconds(c.since2001), c.field);
    qint64 unixSeconds = 0;
    if (!qAddOverflow(c.since2001, kMsgEpochOffset, &unixSeconds))
        EXPECT_EQ(msgDateOfUnixSeconds(unixSeconds), c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Msg, MessageDateField,
    ::testing::Values(DateFieldCase{"ordinary", kDate, kDate}, DateFieldCase{"before2001", -5, -5},
                      DateFieldCase{"last32Bit", 2147483647, 2147483647},
                      DateFieldCase{"first32BitBelow", -2147483648LL, qint32(-2147483648LL)},
                      DateFieldCase{"past32Bits", 2147483648LL, 0}, DateFieldCase{"below32Bits", -2147483649LL, 0},
                      DateFieldCase{"nanosecondsOfLaterDevices", 400000000000000000LL, 0},
                      DateFieldCase{"largestInt64", std::numeric_limits<qint64>::max(), 0},
                      DateFieldCase{"smallestInt64", std::numeric_limits<qint64>::min(), 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(MessageDateFieldOfUnixSeconds, FarBeyondEitherEpochIsNone) {
    EXPECT_EQ(msgDateOfUnixSeconds(std::numeric_limits<qint64>::min()), 0);
    EXPECT_EQ(msgDateOfUnixSeconds(std::numeric_limits<qint64>::max()), 0);
}

constexpr qint64 kNone = std::numeric_limits<qint64>::min();
constexpr double kTwoTo63 = 9223372036854775808.0;

struct SecondsFieldCase {
    const char* name;
    QVariant field;
    qint64 seconds;
};

class MessageSecondsOfField : public ::testing::TestWithParam<SecondsFieldCase> {};

// A real a carved row holds may be anything: past 64 bits it is no date, never an undefined cast.
TEST_P(MessageSecondsOfField, RoundsRealsInsideSixtyFourBits) {
    const SecondsFieldCase& c = GetParam();
    EXPECT_EQ(msgSecondsOfField(c.field), c.seconds);
    if (c.seconds == kNone) {
        EXPECT_EQ(msgDateOfAppleSeconds(msgSecondsOfField(c.field)), 0);
        EXPECT_EQ(msgDateOfUnixSeconds(msgSecondsOfField(c.field)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Msg, MessageSecondsOfField,
    ::testing::Values(SecondsFieldCase{"integer", QVariant(qlonglong(kDate)), kDate},
                      SecondsFieldCase{"text", QVariant(QStringLiteral("700")), 700},
                      SecondsFieldCase{"null", QVariant(), 0},
                      SecondsFieldCase{"real", QVariant(400000000.4), 400000000},
                      SecondsFieldCase{"halfAwayFromZero", QVariant(-2.5), -3},
                      SecondsFieldCase{"lastRealInside", QVariant(kTwoTo63 - 1024), 9223372036854774784},
                      SecondsFieldCase{"firstRealInsideBelow", QVariant(-kTwoTo63 + 1024), kNone + 1024},
                      SecondsFieldCase{"twoTo63", QVariant(kTwoTo63), kNone},
                      SecondsFieldCase{"minusTwoTo63", QVariant(-kTwoTo63), kNone},
                      SecondsFieldCase{"fuzzersReal", QVariant(9.52682e139), kNone},
                      SecondsFieldCase{"plusInfinity", QVariant(std::numeric_limits<double>::infinity()), kNone},
                      SecondsFieldCase{"minusInfinity", QVariant(-std::numeric_limits<double>::infinity()), kNone},
                      SecondsFieldCase{"nan", QVariant(std::numeric_limits<double>::quiet_NaN()), kNone}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Message, DisplayTextReplacesEmoji) {
    msg.text = QStringLiteral("ok ") + QChar(0xE001) + QStringLiteral(" ") + QChar(0xD83D) + QChar(0xDE04);
    EXPECT_EQ(msg.displayText(), "ok [EMOJI] [EMOJI]");
    EXPECT_EQ(emojiPlaceholder(), "[EMOJI]");
}

TEST_F(Message, ChatLabel) {
    EXPECT_EQ(msg.chatLabel(), "unknown");
    msg.chat = &chat;
    EXPECT_EQ(msg.chatLabel(), "Unknown");
    chat.participants.insert(ann.id, &ann);
    msg.handle = &ann;
    EXPECT_EQ(msg.chatLabel(), "Ann (+4412345)");
    chat.participants.insert(bob.id, &bob);
    EXPECT_EQ(msg.chatLabel(), "+4400000, Ann (+4412345) (Ann)");
    msg.handle = &bob;
    EXPECT_EQ(msg.chatLabel(), "+4400000, Ann (+4412345) (+4400000)");
}

TEST_F(Message, AttachmentIdsAscendByRowid) {
    attach(30, "");
    attach(4, "");
    attach(100, "");
    QList<qint64> rows;
    for (const _MsgAttachment* a : msg.attachmentIds())
        rows << a->rowid;
    EXPECT_EQ(rows, QList<qint64>({4, 30, 100}));
}

TEST_F(Message, AttachmentsWithoutRowidFollowTheirGuids) {
    // Converted messages key attachments by GUID and leave their row ids 0:
    // the summary must not depend on the hash's iteration order.
    const char* guids[] = {"D", "B", "E", "A", "C"};
    const char* mimes[] = {"image/png", "video/mp4", "audio/amr", "text/vcard", "application/zip"};
    for (int i = 0; i < 5; ++i) {
        atts.push_back(std::make_unique<_MsgAttachment>());
        atts.back()->guid = QString::fromLatin1(guids[i]);
        atts.back()->mime_type = QString::fromLatin1(mimes[i]);
        msg.attachments.insert(atts.back()->guid, atts.back().get());
    }
    EXPECT_EQ(msg.summary(), "[VCARD] [VIDEO] [ATTA] [IMAGE] [AUDIO]");
}

TEST_F(Message, LogicHashVector) {
    msg.handle = &ann;
    msg.date = 400000000;
    msg.is_from_me = 1;
    msg.text = QStringLiteral("Hi") + kObj + kObj;
    attach(1, "image/jpeg", "~/Library/SMS/Attachments/ab/IMG_1.JPG");
    attach(2, "image/png", "b.png");
    attach(3, "image/png", "");  // no file name: left out
    // MD5("+4412345" | 00 84 D7 17 | 01 | "Hi" | "b.png" | "img_1.jpg")
    EXPECT_EQ(msg.logicHash(), "f81a7fb9aa13c13cc5e3d427dc7eecd1");
}

TEST_F(Message, LogicHashIgnoresGuidAndRowidOfOrdinaryMessages) {
    msg.handle = &ann;
    msg.text = QStringLiteral("Hello");
    _MsgMessage copy = msg;
    copy.guid = QStringLiteral("OTHER");
    copy.rowid = 99;
    copy.sourceRowid = 99;
    EXPECT_EQ(copy.logicHash(), msg.logicHash());
    copy.is_from_me = 1;
    EXPECT_NE(copy.logicHash(), msg.logicHash());
    copy.is_from_me = 0x101;  // only the lowest byte counts
    EXPECT_NE(copy.logicHash(), msg.logicHash());
    copy.is_from_me = 0x100;
    EXPECT_EQ(copy.logicHash(), msg.logicHash());
}

TEST_F(Message, LogicHashOfSystemEventsIsTheirGuid) {
    msg.item_type = 2;
    msg.guid = QStringLiteral("GUID-1");
    EXPECT_EQ(msg.logicHash(), "d2fd3eff1a5466bd526a95e6717d25d3");
    _MsgMessage other = msg;
    other.guid = QStringLiteral("GUID-2");
    EXPECT_NE(other.logicHash(), msg.logicHash());
}

TEST(MsgMessageDefaults, MatchTheTableDefaults) {
    const _MsgMessage m;
    EXPECT_EQ(m.version, 10);
    EXPECT_EQ(m.other_handle, -1);
    EXPECT_EQ(m.item_type, 0);
    EXPECT_FALSE(m.isSalvaged);
    EXPECT_EQ(m.handle, nullptr);
    EXPECT_EQ(m.chat, nullptr);
    const _MsgAttachment a;
    EXPECT_EQ(a.transfer_state, 5);
}

}  // namespace
