#include "core/MessageMarkup.h"

#include "TestHelpers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

QString u(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t c : units)
        s += QChar(c);
    return s;
}

QString bracket(void*, const QString& code) { return QLatin1Char('[') + code + QLatin1Char(']'); }

struct MarkupCase {
    const char* name;
    QString text;
    QString expected;
};

class MarkupEmoji : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupEmoji, ReplacesEachEmojiByItsCode) {
    EXPECT_EQ(markupEmoji(GetParam().text, bracket, nullptr), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, MarkupEmoji,
    ::testing::Values(
        MarkupCase{"privateUse", u({'a', 0xE415, 'b'}), "a[E415]b"},
        MarkupCase{"privateUseBounds", u({0xDFFF, 0xE000, 0xE537, 0xE538}),
                   u({0xDFFF}) + "[E000][E537]" + u({0xE538})},
        MarkupCase{"listedSymbol", u({0x2714}), "[2714]"},
        MarkupCase{"unlistedSymbolsStay", u({0x2764, 0x2600, 0x263A}), u({0x2764, 0x2600, 0x263A})},
        MarkupCase{"pair", u({0xD83D, 0xDE04}), "[1F604]"},
        MarkupCase{"flagIsTwoPairs", u({0xD83C, 0xDDFA, 0xD83C, 0xDDF8}), "[1F1FA][1F1F8]"},
        MarkupCase{"otherHighSurrogateStays", u({0xD83E, 0xDD14}), u({0xD83E, 0xDD14})},
        MarkupCase{"variationSelectorStays", u({0x2714, 0xFE0F}), u({'[', '2', '7', '1', '4', ']', 0xFE0F})},
        MarkupCase{"loneTrailingHighStays", u({'x', 0xD83D}), u({'x', 0xD83D})},
        MarkupCase{"mixed", u({0xE001, ' ', 0xD83D, 0xDE04, ' ', 0x3030}), "[E001] [1F604] [3030]"},
        MarkupCase{"empty", "", ""},
        MarkupCase{"plain", "no emoji here", "no emoji here"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Markup, ContextIsPassedThroughInTextOrder) {
    QStringList seen;
    const auto record = [](void* ctx, const QString& code) {
        static_cast<QStringList*>(ctx)->append(code);
        return QStringLiteral("*");
    };
    EXPECT_EQ(markupEmoji(u({0xD83D, 0xDE04, 'a', 0xE001}), record, &seen), "*a*");
    // Single units are found in the first pass, pairs in the second.
    EXPECT_EQ(seen, QStringList({"E001", "1F604"}));
}

struct HtmlCase {
    const char* name;
    QString text;
    QString html;
};

class TextToHtml : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(TextToHtml, EscapesBreaksAndPictures) { EXPECT_EQ(messageTextToHtml(GetParam().text), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(
    Markup, TextToHtml,
    ::testing::Values(
        HtmlCase{"specials", "a & b < c > d", "a &amp; b &lt; c &gt; d"},
        HtmlCase{"entityEscapedAgain", "&amp;", "&amp;amp;"},
        HtmlCase{"tagShownAsText", "<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        HtmlCase{"quotesCannotLeaveAnAttribute", "x\" onload='y'", "x&quot; onload=&#39;y&#39;"},
        HtmlCase{"crlfAndLf", "a\r\nb\nc", "a<br/>b<br/>c"},
        HtmlCase{"twoLineFeeds", "a\n\nb", "a<br/><br/>b"},
        HtmlCase{"loneCrStays", "a\rb", "a\rb"},
        HtmlCase{"spacesAndTabsPass", "a  \tb", "a  \tb"},
        HtmlCase{"emojiPictures", u({0xE415, ' ', 0xD83D, 0xDE04}),
                 "<img src=\"emoji/E415.png\" /> <img src=\"emoji/1F604.png\" />"},
        HtmlCase{"empty", "", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Markup, SafeFromManyThreadsAtOnce) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u({'<', 0xE001, '&', 0xD83D, 0xDE04, '\n'});
    const QString expected = messageTextToHtml(text);
    QList<QFuture<QString>> futures;
    for (int i = 0; i < 16; ++i)
        futures << QtConcurrent::run([text] { return messageTextToHtml(text); });
    for (auto& f : futures)
        EXPECT_EQ(f.result(), expected);
}

}  // namespace
