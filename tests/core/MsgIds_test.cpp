#include "core/MsgIds.h"

#include "TestHelpers.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(MsgIds, GroupChatIdentifierVectors) {
    EXPECT_EQ(makeGroupChatIdentifier(QStringLiteral("+4412345;+4498765")), "chat125599694033429094");
    EXPECT_EQ(makeGroupChatIdentifier(QString()), "chat922209552194357126");
}

TEST(MsgIds, GroupChatIdentifierIsChatAnd18Digits) {
    const QRegularExpression form(QStringLiteral("^chat[0-9]{18}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString text = QStringLiteral("member-%1").arg(i);
        const QString id = makeGroupChatIdentifier(text);
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(makeGroupChatIdentifier(text), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(MsgIds, NewGuidIsUpperCaseUuid) {
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString a = newGuid();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, newGuid());
}

TEST(MsgIds, GuidFromBytesIsTheDashedMd5) {
    EXPECT_EQ(guidFromBytes("abc"), "90015098-3CD2-4FB0-D696-3F7D28E17F72");
    EXPECT_EQ(guidFromBytes("abc"), guidFromBytes("abc"));
    EXPECT_EQ(guidFromBytes({}).size(), 36);
}

TEST(MsgIds, AttributedBodyOfAGuid) {
    const QString guid = guidFromBytes("attachment");
    const QByteArray body = buildAttributedBody(guid);
    ASSERT_EQ(body.size(), 308);
    EXPECT_TRUE(body.startsWith(QByteArray("\x04\x0B" "streamtyped")));
    EXPECT_EQ(body.mid(199, 1), QByteArray("\x24"));  // the GUID's length
    EXPECT_EQ(body.mid(200, 36), guid.toLatin1());
    EXPECT_TRUE(body.endsWith(QByteArray::fromHex("849B9B00868686")));
    EXPECT_TRUE(body.contains("__kIMFileTransferGUIDAttributeName"));
    EXPECT_TRUE(body.contains("__kIMMessagePartAttributeName"));
    EXPECT_TRUE(body.contains("\xEF\xBF\xBC"));  // U+FFFC
}

TEST(MsgIds, AttributedBodyEncodesTheRealLengthOfAnOddGuid) {
    // The blob must stay readable whatever the caller passes: the length in
    // front of the GUID is its real UTF-8 length.
    EXPECT_EQ(buildAttributedBody(QStringLiteral("short")).mid(199, 6), QByteArray("\x05short"));
    const QString longGuid(200, QLatin1Char('A'));
    EXPECT_EQ(buildAttributedBody(longGuid).mid(199, 3), QByteArray::fromHex("81C800"));
    EXPECT_EQ(buildAttributedBody(longGuid).size(), 308 - 36 + 200 + 2);
}

}  // namespace
