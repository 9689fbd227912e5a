#include "core/MessageMarkup.h"

#include "TestHelpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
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
        // A lone high surrogate pairs with nothing the escaping made.
        HtmlCase{"loneHighBeforeBreak", u({0xD83D, '\n', '"'}), u({0xD83D}) + "<br/>&quot;"},
        HtmlCase{"loneHighBeforeEntity", u({0xD83D, '<', 'b'}), u({0xD83D}) + "&lt;b"},
        HtmlCase{"loneHighBeforePicture", u({0xD83C, 0xE415}), u({0xD83C}) + "<img src=\"emoji/E415.png\" />"},
        HtmlCase{"empty", "", ""}),
    [](const auto& i) { return std::string(i.param.name); });

// Random texts of HTML specials, line breaks, emoji and broken surrogates:
// the only markup in the result is ours, so message text never opens a tag;
// for well-formed text nothing outside our tags can end a tag or an
// attribute value either, and every "&" starts one of our entities.
TEST(Markup, MessageTextNeverBecomesMarkup) {
    const QRegularExpression ourTags(QStringLiteral("<br/>|<img src=\"emoji/[0-9A-F]{4,5}\\.png\" />"));
    const QRegularExpression ourEntities(QStringLiteral("&(amp|lt|gt|quot|#39);"));
    const QList<QString> wellFormed{"a", " ", "<", ">", "&", "\"", "'", "=", "/", "\n", "\r", "<img ",
                                    u({0xE415}), u({0x2714}), u({0x2764}), u({0xD83D, 0xDE04}),
                                    u({0xD83C, 0xDDFA}), u({0xD83E, 0xDD14})};
    const QList<QString> broken{u({0xD83D}), u({0xD83C}), u({0xDE04})};
    QRandomGenerator rng(12);
    for (int round = 0; round < 3000; ++round) {
        const bool withBroken = round % 2;
        QString text;
        for (int n = rng.bounded(1, 24); n > 0; --n) {
            const qsizetype pick = rng.bounded(wellFormed.size() + (withBroken ? broken.size() : 0));
            text += pick < wellFormed.size() ? wellFormed[pick] : broken[pick - wellFormed.size()];
        }
        const QString html = messageTextToHtml(text);
        // Surrogates masked: a regular expression finds nothing in broken UTF-16.
        QString rest = html;
        for (QChar& c : rest)
            if (c.isSurrogate())
                c = QLatin1Char('?');
        rest.remove(ourTags);
        ASSERT_FALSE(rest.contains(QLatin1Char('<'))) << html.toStdString();
        if (withBroken)
            continue;  // a lone lead unit swallows the unit after it, even one of ours
        ASSERT_FALSE(rest.contains(QLatin1Char('>')) || rest.contains(QLatin1Char('"')) ||
                     rest.contains(QLatin1Char('\'')))
            << html.toStdString();
        rest.remove(ourEntities);
        ASSERT_FALSE(rest.contains(QLatin1Char('&'))) << html.toStdString();
    }
}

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
