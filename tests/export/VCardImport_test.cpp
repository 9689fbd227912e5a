/*
 * Tests VCardImport by reading files through open, hasNext and next until exhausted, then close.
 * Each contact is compared as the canonical string list from the contact fixtures, with entries
 * such as kind/index/column=value. Parameterized cases cover single properties, and two
 * hand-written cards show phone-style 2.1 and mail-program 3.0 input. A round trip runs through
 * VCardExport, and two tests exchange cards with the Python vobject library in both directions.
 */
#include "export/VCardExport.h"
#include "export/VCardImport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// Collects every contact in file order. open() throws std::runtime_error when the file cannot be
// opened, which OpenFailsWithTheFileError checks.
QList<pim::_Contact> importAll(const QString& path) {
    VCardImport reader;
    reader.open(path);
    QList<pim::_Contact> contacts;
    while (reader.hasNext())
        contacts.append(reader.next());
    reader.close();
    return contacts;
}

// The temporary folder lives until the return, after the import has finished reading the file.
QList<pim::_Contact> importBytes(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.vcf"));
    testutil::writeFile(path, bytes);
    return importAll(path);
}

// name becomes the generated test name, and card holds the complete card bytes.
struct CardCase {
    const char* name;
    QByteArray card;
    QStringList contact;  // canonical form
};

class VCardImportCards : public ::testing::TestWithParam<CardCase> {};

TEST_P(VCardImportCards, BuildsTheContact) {
    const QList<pim::_Contact> contacts = importBytes(GetParam().card);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(canonical(contacts.first()), GetParam().contact);
}

// Adds the CRLF after the last line itself, so cases leave it off.
QByteArray card(const QByteArray& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "\r\nEND:VCARD\r\n"; }

// The leading number is the entity kind: 1 name, 3 phone, 4 email, 6 event, 8 messaging, 9 note,
// 10 organisation, 12 address. Phone TYPE maps to codes: none or cell 2, home 1, work with fax 4,
// other 0, bare WORK;CELL 17, main 12. fullName comes from FN, else from N's parts (Dr. Anna
// Berg), else from the first phone, an email address or the company; otherwise it is empty. A
// later ORG replaces the company but keeps the earlier department. A dotted BDAY keeps its type
// but no date. A URI photo adds nothing.
INSTANTIATE_TEST_SUITE_P(
    VCard, VCardImportCards,
    ::testing::Values(
        CardCase{"nameStandardOrder", card("N:Berg;Anna;;Dr.;"),
                 {"fullName=Dr. Anna Berg", "1/0/data1=Dr. Anna Berg", "1/0/data2=Anna", "1/0/data3=Berg",
                  "1/0/data5=Dr."}},
        CardCase{"phoneTypes",
                 card("TEL;TYPE=cell:1\r\nTEL:2\r\nTEL;TYPE=HOME,VOICE:3\r\nTEL;type=WORK;type=FAX:4\r\n"
                      "item1.TEL;type=pref;type=other:5\r\nTEL;WORK;CELL:6\r\nTEL;TYPE=main:7"),
                 {"fullName=1", "3/0/data1=1", "3/0/data2=2", "3/1/data1=2", "3/1/data2=2", "3/2/data1=3",
                  "3/2/data2=1", "3/3/data1=4", "3/3/data2=4", "3/4/data1=5", "3/4/data2=0", "3/5/data1=6", "3/5/data2=17",
                  "3/6/data1=7", "3/6/data2=12"}},
        CardCase{"organizationAndTitle", card("ORG:Acme;Sales\r\nTITLE:Engineer\r\nORG:Beta"),
                 {"fullName=Beta", "10/0/data1=Beta", "10/0/data4=Engineer", "10/0/data5=Sales"}},
        CardCase{"workAddress", card("FN:A\r\nADR;TYPE=work:;;Main St 1;Springfield;IL;62701;USA"),
                 {"fullName=A", "12/0/data1=Main St 1\nSpringfield, IL 62701\nUSA", "12/0/data10=USA",
                  "12/0/data2=2", "12/0/data4=Main St 1", "12/0/data7=Springfield", "12/0/data8=IL",
                  "12/0/data9=62701"}},
        CardCase{"secondNoteWins", card("FN:A\r\nNOTE:one\r\nNOTE:two\\nlines"),
                 {"fullName=A", "9/0/data1=two\nlines"}},
        CardCase{"dates", card("FN:A\r\nBDAY:1980-05-17\r\nBDAY:17.05.1980\r\nX-EVENT;TYPE=anniversary:20050601"),
                 {"fullName=A", "6/0/data1=1980-05-17", "6/0/data2=3", "6/1/data2=3", "6/2/data1=2005-06-01",
                  "6/2/data2=1"}},
        CardCase{"instantMessaging", card("FN:A\r\nX-IM;TYPE=icq:12345\r\nX-IM;TYPE=irc:x"),
                 {"fullName=A", "8/0/data1=12345", "8/0/data2=1", "8/0/data5=7", "8/1/data1=x", "8/1/data2=1"}},
        CardCase{"fullNameFallsBackToFn", card("FN:Only Fn\r\nTEL:1"),
                 {"fullName=Only Fn", "3/0/data1=1", "3/0/data2=2"}},
        CardCase{"thenToEmail", card("N:;;;;\r\nEMAIL;TYPE=INTERNET:a@b.c"),
                 {"fullName=a@b.c", "4/0/data1=a@b.c", "4/0/data2=1"}},
        CardCase{"nothingToNameBy", card("NOTE:x"), {"fullName=", "9/0/data1=x"}},
        CardCase{"photoByAddressIsNoPicture", card("FN:A\r\nPHOTO;VALUE=uri:http://x/p.jpg"), {"fullName=A"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(VCardImport, ReadsWhatPhonesAndMailProgramsWrite) {
    // vCard 2.1 as phones export it: bare parameters, quoted-printable with
    // soft breaks and no leading blank, CHARSET on the line.
    const QByteArray phone21 =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=85berg;J=C3=B6rg;;;\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg =C3=85berg\r\n"
        "TEL;CELL;PREF:+46701234567\r\nTEL;HOME:08-123 45\r\nTEL;WORK;FAX:08-999\r\n"
        "EMAIL;HOME:jorg@example.se\r\n"
        "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Storgatan 1=0D=0A=\r\nLgh 1101;Stockholm;;111 22;Sverige\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\r\nLine two\r\n"
        "END:VCARD\r\n";
    // vCard 3.0 as a mail program writes it: "item1." groups, lower-case and
    // repeated type parameters, a folded Base64 photo.
    const QByteArray mail30 =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//EN\r\n"
        "N:Doe;John;Q.;;\r\nFN:John Q. Doe\r\n"
        "item1.TEL;type=WORK;type=VOICE;type=pref:555-0100\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"
        "item2.EMAIL;type=INTERNET;type=WORK:john@work.example\r\n"
        "item3.ADR;type=HOME:;;1 Elm St\\nApt 4;Town;ST;12345;USA\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n SkZJRg==\r\n"
        "END:VCARD\r\n";
    // Both cards sit in one file, so the reader must close the 2.1 card at its END line and start
    // the 3.0 card cleanly, giving exactly two contacts.
    const QList<pim::_Contact> contacts = importBytes(phone21 + mail30);
    ASSERT_EQ(contacts.size(), 2);
    // Quoted-printable soft breaks are joined, and the bytes are decoded as UTF-8. An encoded CRLF
    // stays inside the street and the note, while the address summary in data1 joins the parts
    // with plain newlines. Bare CELL;PREF, HOME and WORK;FAX give phone codes 2, 1 and 4.
    EXPECT_EQ(canonical(contacts[0]),
              QStringList({"fullName=Jörg Åberg", "1/0/data1=Jörg Åberg", "1/0/data2=Jörg", "1/0/data3=Åberg",
                           "3/0/data1=+46701234567", "3/0/data2=2", "3/1/data1=08-123 45", "3/1/data2=1",
                           "3/2/data1=08-999", "3/2/data2=4", "4/0/data1=jorg@example.se", "4/0/data2=1",
                           "9/0/data1=Line one\r\nLine two",
                           "12/0/data1=Storgatan 1\r\nLgh 1101\nStockholm, 111 22\nSverige", "12/0/data10=Sverige",
                           "12/0/data2=1", "12/0/data4=Storgatan 1\r\nLgh 1101", "12/0/data7=Stockholm",
                           "12/0/data9=111 22"}));
    // Group prefixes such as item1. are dropped, and the X-ABLabel line adds no entry. The work,
    // voice and pref phone becomes code 3, and the escaped backslash-n in the street becomes a
    // newline. The folded photo line is joined before Base64 decoding into data15.
    EXPECT_EQ(canonical(contacts[1]),
              QStringList({"fullName=John Q. Doe", "1/0/data1=John Q. Doe", "1/0/data2=John", "1/0/data3=Doe",
                           "1/0/data4=Q.", "2/0/data15=ffd8ffe000104a464946", "3/0/data1=555-0100", "3/0/data2=3",
                           "4/0/data1=john@work.example", "4/0/data2=2", "12/0/data1=1 Elm St\nApt 4\nTown, ST 12345\nUSA",
                           "12/0/data10=USA", "12/0/data2=1", "12/0/data4=1 Elm St\nApt 4", "12/0/data7=Town",
                           "12/0/data8=ST", "12/0/data9=12345"}));
}

// Writes everyKind(), a contact named in Chinese characters whose phone starts with an equals
// sign, and a contact with only a name, then reads all three back. Apart from the noted phone
// code, every canonical entry must survive.
TEST(VCardImport, RoundTripKeepsEveryField) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.vcf"));
    const QList<pim::_Contact> contacts{
        everyKind(),
        contact(QStringLiteral("小龍 李"), {{pim::ENTITY_NAME, entity({{"data1", "小龍 李"}, {"data2", "小龍"}, {"data3", "李"}})},
                                         {pim::ENTITY_PHONE, entity({{"data1", "=1+2"}, {"data2", 7}})}}),
        contact(QStringLiteral("Only Name"), {})};
    VCardExport writer(path);
    writer.begin();
    for (const pim::_Contact& c : contacts)
        writer.write(c);
    writer.end();
    const QList<pim::_Contact> back = importAll(path);
    ASSERT_EQ(back.size(), contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        QStringList expected = canonical(contacts[i]);
        if (i == 1)  // phone code 7 has no label of its own: it comes back as Other
            expected.replaceInStrings(QStringLiteral("3/0/data2=7"), QStringLiteral("3/0/data2=0"));
        EXPECT_EQ(canonical(back[i]), expected) << i;
    }
}

TEST(VCardImport, OpenFailsWithTheFileError) {
    VCardImport reader;
    // open() itself throws for a path that cannot be opened, before any hasNext call.
    EXPECT_THROW(reader.open(QStringLiteral("/nonexistent/x.vcf")), std::runtime_error);
    // A property line outside any BEGIN/END frame produces no contact and no error.
    const QList<pim::_Contact> none = importBytes("FN:outside\r\n");
    EXPECT_TRUE(none.isEmpty());
}

// Our cards as an independent parser reads them.
TEST(VCardInterop, IndependentParserReadsOurCards) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.vcf"));
    VCardExport writer(path);
    writer.begin();
    writer.write(everyKind());
    writer.end();
    // runPython runs the script with the file path as its argument, and its printed output is
    // parsed as JSON. That output is one object per card, with the fields as vobject reads them,
    // only the first TYPE value of each phone, and the photo's length.
    const QByteArray json = runPython(QStringLiteral(R"(
import json, sys, vobject
out = []
for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    out.append({
        'fn': c.fn.value, 'given': c.n.value.given, 'family': c.n.value.family,
        'prefix': c.n.value.prefix, 'suffix': c.n.value.suffix,
        'tel': [[t.value, t.params.get('TYPE', [''])[0]] for t in c.contents.get('tel', [])],
        'email': [e.value for e in c.contents.get('email', [])],
        'adr': [[a.value.street, a.value.city, a.value.region, a.value.code, a.value.country]
                for a in c.contents.get('adr', [])],
        'note': c.note.value, 'org': c.org.value, 'photo': len(c.photo.value),
    })
print(json.dumps(out))
)"),
                                        {path});
    const QJsonArray cards = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(cards.size(), 1) << json.toStdString();
    const QJsonObject c = cards[0].toObject();
    EXPECT_EQ(c[QStringLiteral("fn")].toString(), QStringLiteral("Dr. Zoë Ångström-Lee Jr."));
    EXPECT_EQ(c[QStringLiteral("given")].toString(), QStringLiteral("Zoë"));
    EXPECT_EQ(c[QStringLiteral("family")].toString(), QStringLiteral("Ångström-Lee"));
    EXPECT_EQ(c[QStringLiteral("prefix")].toString(), QStringLiteral("Dr."));
    EXPECT_EQ(c[QStringLiteral("suffix")].toString(), QStringLiteral("Jr."));
    // The compact JSON strings fix the order and TYPE of every phone, and every email and address
    // field, exactly.
    EXPECT_EQ(QJsonDocument(c[QStringLiteral("tel")].toArray()).toJson(QJsonDocument::Compact),
              QByteArray(R"([["+1 555 0100","cell"],["+44 20 7946 0000","work"],["030 1234","other"],["555,123","work"]])"));
    EXPECT_EQ(QJsonDocument(c[QStringLiteral("email")].toArray()).toJson(QJsonDocument::Compact),
              QByteArray(R"(["zoe@example.org","z@home.example"])"));
    EXPECT_EQ(QJsonDocument(c[QStringLiteral("adr")].toArray()).toJson(QJsonDocument::Compact),
              QStringLiteral(R"([["Main St 1\nFlat 2","Springfield","IL","62701","USA"],["Königsallee 5","Düsseldorf","","",""]])")
                  .toUtf8());
    // The CRLF, semicolon and backslash in the note come back unchanged, so the written escaping
    // and encoding agree with vobject's reading.
    EXPECT_EQ(c[QStringLiteral("note")].toString(), QStringLiteral("Met at the fair,\r\nsecond line; \\ end"));
    EXPECT_EQ(c[QStringLiteral("org")].toArray().first().toString(), QStringLiteral("Acme; Söhne"));
    // The photo value as vobject reads it must be 90 bytes long.
    EXPECT_EQ(c[QStringLiteral("photo")].toInt(), 90);
}

// Cards that an independent writer produces come in with names, numbers and labels.
TEST(VCardInterop, OurImportReadsIndependentCards) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.vcf"));
    // The card is built and serialised by vobject itself. TYPE is set once as a single parameter
    // and twice as a list.
    runPython(QStringLiteral(R"(
import sys, vobject
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Müller', given='Anna', additional='Maria')
c.add('fn').value = 'Anna Maria Müller'
t = c.add('tel'); t.value = '+49 30 1234'; t.type_param = 'CELL'
t = c.add('tel'); t.value = '+49 30 9999'; t.type_paramlist = ['WORK', 'FAX']
e = c.add('email'); e.value = 'anna@example.de'; e.type_paramlist = ['INTERNET', 'WORK']
a = c.add('adr'); a.value = vobject.vcard.Address(street='Hauptstr. 5, Hof', city='Berlin', code='10115', country='DE'); a.type_param = 'HOME'
c.add('note').value = 'two\nlines, with; marks'
open(sys.argv[1], 'w', encoding='utf-8').write(c.serialize())
)"),
              {path});
    const QList<pim::_Contact> contacts = importAll(path);
    ASSERT_EQ(contacts.size(), 1);
    // vobject's CELL, WORK with FAX, INTERNET with WORK, and HOME types map to codes 2, 4, 2 and
    // 1, and the additional name lands in data4. The comma in the street, and the note's line
    // break, comma and semicolon, all survive unescaping.
    EXPECT_EQ(canonical(contacts[0]),
              QStringList({"fullName=Anna Maria Müller", "1/0/data1=Anna Maria Müller", "1/0/data2=Anna",
                           "1/0/data3=Müller", "1/0/data4=Maria", "3/0/data1=+49 30 1234", "3/0/data2=2",
                           "3/1/data1=+49 30 9999", "3/1/data2=4", "4/0/data1=anna@example.de", "4/0/data2=2",
                           "9/0/data1=two\nlines, with; marks", "12/0/data1=Hauptstr. 5, Hof\nBerlin, 10115\nDE",
                           "12/0/data10=DE", "12/0/data2=1", "12/0/data4=Hauptstr. 5, Hof", "12/0/data7=Berlin",
                           "12/0/data9=10115"}));
}

}  // namespace
