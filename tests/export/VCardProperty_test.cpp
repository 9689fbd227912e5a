/*
 * Checks the vCard reader and the writer helpers. parseVCard turns raw bytes into cards, and
 * render flattens them into one comparable string for a table of parse cases. Hand-built
 * properties exercise the text, component and type-word accessors. The writer tools encode and
 * fold values. The callback-driven VCardLineParser is fed one byte at a time to show that chunking
 * does not change what it reports, and it is given an overlong line to show that only that line is
 * dropped.
 */
#include "export/VCardLineParser.h"
#include "export/VCardProperty.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

// Each card as "NAME;key=value...:value" lines, cards separated by "|".
QString render(const QList<VCard>& cards) {
    QStringList out;
    for (const VCard& card : cards) {
        QStringList lines;
        for (const VCardProperty& p : card) {
            QString line = p.name;
            // Parameters come out in the QMap's key order, so expected strings list them sorted. A
            // bare parameter appears as "NAME=" with an empty value.
            for (auto it = p.parameters.cbegin(); it != p.parameters.cend(); ++it)
                line += QLatin1Char(';') + it.key() + QLatin1Char('=') + it.value();
            // The value bytes are read as Latin-1, so a decoded UTF-8 character shows up as its
            // separate bytes, which is what the folded version-3 case expects.
            lines.append(line + QLatin1Char(':') + QString::fromLatin1(p.value));
        }
        out.append(lines.join(QLatin1Char('\n')));
    }
    return out.join(QLatin1Char('|'));
}

// name becomes the gtest case suffix, bytes is the raw input, and cards is the render() form the
// parse must produce.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    QString cards;
};

class ParseVCard : public ::testing::TestWithParam<ParseCase> {};

// The whole rendered result is compared, so any extra, missing or reordered card or property fails
// the case.
TEST_P(ParseVCard, ReadsWhatProducersWrite) { EXPECT_EQ(render(parseVCard(GetParam().bytes)), GetParam().cards); }

// Callers pass property lines already joined with CRLF and with no trailing break; the wrapper
// adds the BEGIN and END lines.
QByteArray card(const QByteArray& lines) { return "BEGIN:VCARD\r\n" + lines + "\r\nEND:VCARD\r\n"; }

// Among the cases: BEGIN and END match in any case, lines outside a card are ignored, and a
// repeated TYPE merges with a comma. Leading blanks of a value go while trailing ones stay. A
// parameter named B does not mean base64 but ENCODING=b does. A quoted-printable soft break joins
// with the next line even without a blank, bad escapes stay as written, and a base64 value that
// fails to decode drops only its own line. In a 3.0 card a fold removes the break and one blank,
// so a split UTF-8 pair rejoins; other cards keep a space.
INSTANTIATE_TEST_SUITE_P(
    Codec, ParseVCard,
    ::testing::Values(
        ParseCase{"noFinalLineBreak", "BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD", "FN:Ann"},
        ParseCase{"lowerCaseBeginEnd", "begin:vcard\nFN:Ann\nend:vcard\nFN:lost\n", "FN:Ann"},
        ParseCase{"outsideCardsNothing", "FN:before\r\n" + card("FN:Ann") + "FN:after\r\n", "FN:Ann"},
        ParseCase{"bareParameters", card("TEL;HOME;VOICE:123"), "TEL;HOME=;VOICE=:123"},
        ParseCase{"repeatedTypeKeepsBoth", card("TEL;TYPE=HOME;TYPE=WORK:1"), "TEL;TYPE=HOME,WORK:1"},
        ParseCase{"whiteSpaceInNamePart", card("T E L ; TYPE = cell :1"), "TEL;TYPE=cell:1"},
        ParseCase{"escapedParameterValue", card("X;A=a\\;b:1\r\nX;A=a\\\\b:2\r\nX;A=a\\bc;Z=d:3"),
                  "X;A=a;b:1\nX;A=a\\b:2\nX;A=abc;Z=d:3"},
        ParseCase{"leadingBlanksDropped", card("FN:  Ann  "), "FN:Ann  "},
        ParseCase{"parameterNamedB", card("X;B=yes:QUJD\r\nX;TYPE=B:QUJD"), "X;B=yes:ABC\nX;TYPE=B:QUJD"},
        ParseCase{"quotedPrintable", card("NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=0D=0Ac"), "NOTE;ENCODING=QUOTED-PRINTABLE:a=b\r\nc"},
        ParseCase{"softBreakBeforeBlank", card("NOTE;QUOTED-PRINTABLE:abc=\r\n def"), "NOTE;QUOTED-PRINTABLE=:abc def"},
        ParseCase{"softBreakAlwaysContinues", card("NOTE;QUOTED-PRINTABLE:abc=\r\ndef=\r\n=3D"),
                  "NOTE;QUOTED-PRINTABLE=:abcdef="},
        ParseCase{"invalidEscapesStay", card("NOTE;QUOTED-PRINTABLE:a=XYb=4=\r\nc=G"), "NOTE;QUOTED-PRINTABLE=:a=XYb=4c=G"},
        ParseCase{"foldedLine", card("NOTE:abc\r\n\tdef"), "NOTE:abc def"},
        // Later versions fold anywhere, a word or a UTF-8 character too.
        ParseCase{"foldedVersion3LineJoinsWithoutSpace",
                  card("VERSION:3.0\r\nFN:Jo\r\n hn\r\nNOTE:Zo\xC3\r\n \xAB  x\r\n\t y") + card("NOTE:a\r\n b"),
                  QString::fromLatin1("VERSION:3.0\nFN:John\nNOTE:Zo\xC3\xAB  x y|NOTE:a b")},
        ParseCase{"foldedVersion21LineKeepsSpace", card("VERSION:2.1\r\nNOTE:abc\r\n def"),
                  "VERSION:2.1\nNOTE:abc def"},
        ParseCase{"emptyLinesBetweenCards", card("FN:A") + "\r\n\n" + card("FN:B"), "FN:A|FN:B"},
        ParseCase{"base64", card("PHOTO;ENCODING=BASE64:QUJD\r\nP;ENCODING=b:QUI\r\nP;BASE64:QU JD"),
                  "PHOTO;ENCODING=BASE64:ABC\nP;ENCODING=b:AB\nP;BASE64=:ABC"},
        ParseCase{"foldedBase64", card("PHOTO;ENCODING=b:QU\r\n JD"), "PHOTO;ENCODING=b:ABC"},
        ParseCase{"badBase64DropsOnlyThatLine", card("FN:A\r\nPHOTO;BASE64:QU*D\r\n AAAA\r\nTEL:1"), "FN:A\nTEL:1"},
        ParseCase{"emptyParameterParts", card("TEL;TYPE=:1\r\nTEL;:2\r\nTEL;TYPE=;X=y:3"),
                  "TEL;TYPE=:1\nTEL:2\nTEL;TYPE=;X=y:3"},
        ParseCase{"lineWithoutColonGivesNothing", card("garbage\r\nFN:A"), "FN:A"}),
    [](const auto& i) { return std::string(i.param.name); });

// Builds a property named X from raw bytes and parameters, so the value-level methods are checked
// without going through the parser.
VCardProperty property(const QByteArray& value, QMap<QString, QString> parameters = {}) {
    VCardProperty p;
    p.name = QStringLiteral("X");
    p.parameters = std::move(parameters);
    p.value = value;
    return p;
}

// The CHARSET key and value match in any case. An unknown charset falls back like a missing one:
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252, where byte 0x80 is the euro sign.
TEST(VCardPropertyText, DecodesByCharsetElseUtf8ElseWindows1252) {
    const QByteArray zoe = QStringLiteral("Zoë").toUtf8();
    EXPECT_EQ(property(zoe, {{"CHARSET", "UTF-8"}}).text(), QStringLiteral("Zoë"));
    EXPECT_EQ(property(zoe, {{"charset", "utf-8"}}).text(), QStringLiteral("Zoë"));
    EXPECT_EQ(property(zoe, {{"CHARSET", "NOSUCH"}}).text(), QStringLiteral("Zoë"));
    EXPECT_EQ(property("Zo\xEB", {{"CHARSET", "ISO-8859-1"}}).text(), QStringLiteral("Zoë"));
    EXPECT_EQ(property("Zo\xEB \x80").text(), QStringLiteral("Zoë €"));
}

// Splits on unescaped semicolons and unescapes each part. An empty last part is dropped, so
// "Acme;Sales;;" keeps three parts and ";" gives one empty part. Inner empty parts are kept, and
// an empty value gives no components.
TEST(VCardPropertyText, ComponentsAndEscapes) {
    EXPECT_EQ(property("a\\;b;c").components(), QStringList({"a;b", "c"}));
    EXPECT_EQ(property("Acme;Sales;;").components(), QStringList({"Acme", "Sales", ""}));
    EXPECT_EQ(property("a;;b").components(), QStringList({"a", "", "b"}));
    EXPECT_EQ(property(";").components(), QStringList({""}));
    EXPECT_EQ(property("").components(), QStringList());
    EXPECT_EQ(property("a\\nb\\,c\\\\d\\xe").unescapedText(), QStringLiteral("a\nb,c\\d\\xe"));
}

// baseName strips the group before the dot and upper-cases the rest. typeWords lower-cases bare
// parameter names (CELL) and comma-split TYPE values, taking keys in map order with
// case-insensitive TYPE keys merged and CHARSET left out.
TEST(VCardPropertyText, TypeWordsAndGroups) {
    VCardProperty p = property("1", {{"TYPE", "HOME,Voice"}, {"type", "pref"}, {"CELL", ""}, {"CHARSET", "UTF-8"}});
    p.name = QStringLiteral("item1.tel");
    EXPECT_EQ(p.baseName(), QStringLiteral("TEL"));
    EXPECT_EQ(p.typeWords(), QStringList({"cell", "home", "voice", "pref"}));
}

TEST(VCardWriterTools, QuotedPrintableBase64AndSerialize) {
    const QByteArray zoe = QStringLiteral("Zoë x").toUtf8();
    // With limit 0 nothing is folded: the bytes of ë and the space are escaped, and plain letters
    // stay.
    EXPECT_EQ(encodeQuotedPrintable(zoe, 0), QByteArray("Zo=C3=AB=20x"));
    // With limit 6 each line ends in a soft-break "=" followed by CRLF and a blank, and no =XX
    // escape is split across lines.
    EXPECT_EQ(encodeQuotedPrintable(zoe, 6), QByteArray("Zo=C3=\r\n =AB=\r\n =20=\r\n x"));
    // 100 bytes give 136 base64 characters: 75 on the first line, then CRLF and a blank, then the
    // remaining 61. An empty input gives no bytes and no fold.
    const QByteArray folded = foldedBase64(QByteArray(100, 'a'), 75);
    EXPECT_EQ(folded.indexOf("\r\n "), 75);
    EXPECT_EQ(folded.size(), 75 + 3 + 61);
    EXPECT_EQ(foldedBase64({}, 75), QByteArray());
    // Parameters are written in key order, CHARSET before TYPE, and each line ends in CRLF.
    EXPECT_EQ(serializeVCard({property("1", {{"TYPE", "cell"}, {"CHARSET", "UTF-8"}})}),
              QByteArray("BEGIN:VCARD\r\nX;CHARSET=UTF-8;TYPE=cell:1\r\nEND:VCARD\r\n"));
}

// The same bytes fed one byte at a time must report the same properties that a whole parse
// renders. Each value handler call adds another "=", so the expected list also shows each value
// arriving in a single non-empty call.
TEST(VCardLineParserFeed, AnyChunkingGivesTheSameCards) {
    const QByteArray bytes = card("N:Lee;Ann\r\nNOTE;QUOTED-PRINTABLE:a=\r\n=3Db\r\nPHOTO;BASE64:QU\r\n JD");
    const QString whole = render(parseVCard(bytes));
    struct Ctx {
        QStringList events;
    } ctx;
    VCardLineParser* p = VCardLineParser::create();
    ASSERT_NE(p, nullptr);
    VCardLineParser::setContext(p, &ctx);
    // The handler gets the property name as a C string; the parameters are ignored here.
    VCardLineParser::setPropertyHandler(p, [](void* c, const char* name, const VCardParam*) {
        static_cast<Ctx*>(c)->events.append(QString::fromLatin1(name));
    });
    VCardLineParser::setValueHandler(p, [](void* c, const char* bytes, int length) {
        if (length > 0)
            static_cast<Ctx*>(c)->events.last() += QLatin1Char('=') + QString::fromLatin1(bytes, length);
    });
    // Each single-byte feed must succeed, with last false so a partial line stays pending.
    for (const char ch : bytes)
        ASSERT_TRUE(VCardLineParser::feed(p, &ch, 1, false));
    // The closing call passes no bytes with last set, which ends the input.
    ASSERT_TRUE(VCardLineParser::feed(p, nullptr, 0, true));
    VCardLineParser::destroy(p);
    // Unlike the rendered cards, the handler events include the BEGIN and END lines.
    EXPECT_EQ(ctx.events, QStringList({"BEGIN=VCARD", "N=Lee;Ann", "NOTE=a=b", "PHOTO=ABC", "END=VCARD"}));
    EXPECT_EQ(whole, QStringLiteral("N:Lee;Ann\nNOTE;QUOTED-PRINTABLE=:a=b\nPHOTO;BASE64=:ABC"));
}

// Shows how maxLineBytes limits lines. NOTE gets its name event and then one negative-length value
// call for its 10-byte value. X;PARAMETERNAME=1:2 produces no event at all, so the name part is
// limited too. TEL's 8-byte value passes, and reading continues with FN.
TEST(VCardLineParserFeed, OverlongLineIsDroppedAndReadingGoesOn) {
    QStringList events;
    VCardLineParser* p = VCardLineParser::create();
    ASSERT_NE(p, nullptr);
    p->maxLineBytes = 8;
    VCardLineParser::setContext(p, &events);
    VCardLineParser::setPropertyHandler(p, [](void* c, const char* name, const VCardParam*) {
        static_cast<QStringList*>(c)->append(QString::fromLatin1(name));
    });
    VCardLineParser::setValueHandler(p, [](void* c, const char* bytes, int length) {
        auto* e = static_cast<QStringList*>(c);
        if (length < 0)
            e->append(QStringLiteral("drop"));
        else if (length > 0)
            e->last() += QLatin1Char('=') + QString::fromLatin1(bytes, length);
    });
    const QByteArray bytes = "NOTE:0123456789\r\nX;PARAMETERNAME=1:2\r\nTEL:12345678\r\nFN:A\r\n";
    // Everything is fed in one call with last set and no BEGIN line; the line parser still reports
    // properties outside any card.
    ASSERT_TRUE(VCardLineParser::feed(p, bytes.constData(), int(bytes.size()), true));
    VCardLineParser::destroy(p);
    EXPECT_EQ(events, QStringList({"NOTE", "drop", "TEL=12345678", "FN=A"}));
}

}  // namespace
