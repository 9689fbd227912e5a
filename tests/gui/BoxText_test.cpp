// Plain text is escaped once, where it becomes rich text; markup passes only
// through the rich entry; values inserted into rich text are escaped.
#include "gui/BoxText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// html is the expected markup, and rich says whether the result counts as rich text.
struct HtmlCase {
    const char* name;
    BoxText text;
    QString html;
    bool rich;
};

class AsHtml : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(AsHtml, EscapedOnceOrKeptAsMarkup) {
    EXPECT_EQ(GetParam().text.html(), GetParam().html);
    EXPECT_EQ(GetParam().text.isRich(), GetParam().rich);
}

// Plain text is HTML-escaped, including existing entities, and every line-break form becomes
// <br/>. arg escapes plain values for either kind. A rich value makes the whole result rich while
// its plain template is still escaped. A marker such as %2 inside a substituted value is not
// filled again.
INSTANTIATE_TEST_SUITE_P(
    Texts, AsHtml,
    ::testing::Values(
        HtmlCase{"plain", QStringLiteral("disk full"), QStringLiteral("disk full"), false},
        HtmlCase{"peerText", QStringLiteral("<b>x</b>\nFailure [INSTALL_FAILED]"),
                 QStringLiteral("&lt;b&gt;x&lt;/b&gt;<br/>Failure [INSTALL_FAILED]"), false},
        HtmlCase{"entitiesEscapedAgain", QStringLiteral("a &amp; \"b\""), QStringLiteral("a &amp;amp; &quot;b&quot;"),
                 false},
        HtmlCase{"everyLineBreak", QStringLiteral("a\r\nb\rc\nd\n"), QStringLiteral("a<br/>b<br/>c<br/>d<br/>"), false},
        HtmlCase{"exception", BoxText(std::runtime_error("caf\xc3\xa9 <x>")), QStringLiteral(u"caf\u00e9 &lt;x&gt;"),
                 false},
        HtmlCase{"rich", BoxText::rich(QStringLiteral("a<br/><b>b</b>")), QStringLiteral("a<br/><b>b</b>"), true},
        HtmlCase{"plainArgStaysPlain", BoxText(QStringLiteral("Copy %1 failed")).arg(QStringLiteral("<a>")),
                 QStringLiteral("Copy &lt;a&gt; failed"), false},
        HtmlCase{"plainArgIntoRichIsEscaped",
                 BoxText::rich(QStringLiteral("<a href=\"%1\">%2</a>"))
                     .arg(QStringLiteral("https://x.test/?a=1&b=\"2\""), QStringLiteral("<detail>")),
                 QStringLiteral("<a href=\"https://x.test/?a=1&amp;b=&quot;2&quot;\">&lt;detail&gt;</a>"), true},
        HtmlCase{"richArgIntoPlain", BoxText(QStringLiteral("R&D: %1")).arg(BoxText::rich(QStringLiteral("<b>x</b>"))),
                 QStringLiteral("R&amp;D: <b>x</b>"), true},
        HtmlCase{"markerInFirstValueStays", BoxText(QStringLiteral("%1 and %2")).arg(QStringLiteral("100%2"),
                                                                                    QStringLiteral("b")),
                 QStringLiteral("100%2 and b"), false}),
    [](const auto& i) { return std::string(i.param.name); });

// text() keeps the plain string with its arguments filled in and nothing escaped. A default
// BoxText is empty.
TEST(BoxText, PlainTextIsKeptAsGivenForTheReport) {
    const BoxText text = BoxText(QStringLiteral("a <b>\n%1")).arg(QStringLiteral("&"));
    EXPECT_FALSE(text.isRich());
    EXPECT_EQ(text.text(), QStringLiteral("a <b>\n&"));
    EXPECT_TRUE(BoxText().isEmpty());
}

}  // namespace
