/*
 * Tests VCardExport from two sides: the static card() for a single contact, and the file writer
 * driven through begin, write and end. A parameterized suite feeds one entity per case and strips
 * the fixed card frame, so each case states only the lines its kind produces. The other tests
 * cover several cards in one file and an export with no contacts. They also check that failures
 * raise std::runtime_error with a fixed message prefix and leave no file behind.
 */
#include "export/VCardExport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// Every card for a contact named X opens with the same three lines and closes with END:VCARD plus
// CRLF, which is 11 bytes. body() checks both ends and returns what lies between; for the mobile
// case that is the single TEL line.
QByteArray body(const QByteArray& card) {
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=UTF-8:X\r\n";
    EXPECT_TRUE(card.startsWith(head)) << card.toStdString();
    EXPECT_TRUE(card.endsWith("END:VCARD\r\n"));
    return card.mid(head.size(), card.size() - head.size() - 11);
}

// One case: a name used for the generated test name, the entity kind, its column values and the
// exact lines expected inside the frame.
struct LineCase {
    const char* name;
    int kind;
    pim::_Entity entity;
    QByteArray lines;
};

class VCardExportLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(VCardExportLines, WritesEachKind) {
    const LineCase& c = GetParam();
    EXPECT_EQ(body(VCardExport::card(contact(QStringLiteral("X"), {{c.kind, c.entity}}))), c.lines);
}

// The data2 codes pick the TYPE word. For phones, 2 gives cell, 7 other and 19 no TYPE; for
// events, 3 gives BDAY, 1 anniversary and 2 other, with a date-time written as a date. Text
// escapes commas, semicolons and backslashes. Notes, nicknames and addresses use quoted-printable,
// so a CRLF in the value never starts a property line. TITLE is written even when empty, before
// ORG. A photo's TYPE follows its bytes: JPEG when empty, PNG for the PNG signature.
INSTANTIATE_TEST_SUITE_P(
    VCard, VCardExportLines,
    ::testing::Values(
        LineCase{"nameFamilyFirst", pim::ENTITY_NAME, entity({{"data2", "Ann"}, {"data3", "Lee"}}),
                 "N;CHARSET=UTF-8:Lee;Ann;;;\r\n"},
        LineCase{"mobile", pim::ENTITY_PHONE, entity({{"data1", "+1 555 0100"}, {"data2", 2}}),
                 "TEL;TYPE=cell:+1 555 0100\r\n"},
        LineCase{"phoneOther", pim::ENTITY_PHONE, entity({{"data1", "1"}, {"data2", 7}}), "TEL;TYPE=other:1\r\n"},
        LineCase{"phoneWithoutWord", pim::ENTITY_PHONE, entity({{"data1", "1"}, {"data2", 19}}), "TEL:1\r\n"},
        LineCase{"workEmail", pim::ENTITY_EMAIL, entity({{"data1", "a@b.c"}, {"data2", 2}}),
                 "EMAIL;TYPE=internet,work:a@b.c\r\n"},
        LineCase{"homeAddress", pim::ENTITY_ADDRESS,
                 entity({{"data2", 1}, {"data4", "Main St 1"}, {"data7", "Springfield"}, {"data9", "62701"},
                         {"data10", "USA"}}),
                 "ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE;TYPE=home:;;Main=20St=201;Springfield;;62701;USA\r\n"},
        LineCase{"organizationTitleFirst", pim::ENTITY_ORGANIZATION, entity({{"data1", "A;B"}, {"data5", "Sales"}}),
                 "TITLE;CHARSET=UTF-8:\r\nORG;CHARSET=UTF-8:A\\;B;Sales;;\r\n"},
        LineCase{"birthday", pim::ENTITY_EVENT, entity({{"data1", "1980-05-17"}, {"data2", 3}}),
                 "BDAY:1980-05-17\r\n"},
        LineCase{"anniversary", pim::ENTITY_EVENT, entity({{"data1", "1980-05-17"}, {"data2", 1}}),
                 "X-EVENT;TYPE=anniversary:1980-05-17\r\n"},
        LineCase{"otherEvent", pim::ENTITY_EVENT,
                 entity({{"data1", QDateTime(QDate(1980, 5, 17), QTime(0, 0))}, {"data2", 2}}),
                 "X-EVENT;TYPE=other:1980-05-17\r\n"},
        LineCase{"note", pim::ENTITY_NOTE, entity({{"data1", "a\r\nb"}}),
                 "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\n"},
        LineCase{"lineBreakCannotStartALine", pim::ENTITY_NICKNAME, entity({{"data1", "Al\r\nTEL:666"}}),
                 "NICKNAME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Al=0D=0ATEL:666\r\n"},
        LineCase{"textEscapes", pim::ENTITY_GROUP, entity({{"data2", "a,b;c\\d"}}),
                 "CATEGORIES;CHARSET=UTF-8:a\\,b\\;c\\\\d\r\n"},
        LineCase{"imProtocol", pim::ENTITY_IM, entity({{"data1", "z"}, {"data5", 9}}),
                 "X-IM;CHARSET=UTF-8;TYPE=netmetting:z\r\n"},
        LineCase{"relation", pim::ENTITY_RELATION, entity({{"data1", "Ola"}, {"data2", 4}}),
                 "X-REL;CHARSET=UTF-8;TYPE=dompartner:Ola\r\n"},
        LineCase{"websiteOther", pim::ENTITY_WEBSITE, entity({{"data1", "http://x"}, {"data2", 0}}),
                 "URL;TYPE=other:http://x\r\n"},
        LineCase{"emptyPhoto", pim::ENTITY_PHOTO, entity({{"data15", QByteArray()}}),
                 "PHOTO;ENCODING=B;TYPE=JPEG:\r\n"},
        LineCase{"pngPhoto", pim::ENTITY_PHOTO, entity({{"data15", QByteArray("\x89PNG\r\n\x1A\n", 8)}}),
                 "PHOTO;ENCODING=B;TYPE=PNG:iVBORw0KGgo=\r\n"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(VCardExport, WritesCardsOneAfterAnother) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.vcf"));
    // Entities come out in the order given, and the organisation's data4 is written as a TITLE
    // line just before ORG. A contact with no entities produces only the frame and its FN line.
    const pim::_Contact ann = contact(
        QStringLiteral("Ann Lee"),
        {{pim::ENTITY_NAME, entity({{"data2", "Ann"}, {"data3", "Lee"}})},
         {pim::ENTITY_PHONE, entity({{"data1", "+1 555 0100"}, {"data2", 2}})},
         {pim::ENTITY_NOTE, entity({{"data1", "Met at the fair"}})},
         {pim::ENTITY_ORGANIZATION, entity({{"data1", "Acme"}, {"data5", "Sales"}, {"data4", "Engineer"}})}});
    VCardExport writer(path);
    writer.begin();
    writer.write(ann);
    writer.write(contact(QStringLiteral("Bo"), {}));
    writer.end();
    EXPECT_EQ(testutil::readFile(path), QByteArray("BEGIN:VCARD\r\n"
                                                   "VERSION:3.0\r\n"
                                                   "FN;CHARSET=UTF-8:Ann Lee\r\n"
                                                   "N;CHARSET=UTF-8:Lee;Ann;;;\r\n"
                                                   "TEL;TYPE=cell:+1 555 0100\r\n"
                                                   "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Met=20at=20the=20fair\r\n"
                                                   "TITLE;CHARSET=UTF-8:Engineer\r\n"
                                                   "ORG;CHARSET=UTF-8:Acme;Sales;;\r\n"
                                                   "END:VCARD\r\n"
                                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=UTF-8:Bo\r\nEND:VCARD\r\n"));

    // A second writer on the same path that writes nothing leaves an empty file in place of the
    // earlier cards.
    VCardExport empty(path);
    empty.begin();
    empty.end();
    EXPECT_EQ(QFileInfo(path).size(), 0);

    VCardExport abandoned(path);  // destroyed without end(): the file stays as it was
    abandoned.begin();
    abandoned.write(contact(QStringLiteral("Gone"), {}));
}

TEST(VCardExport, ReportsCreateAndWriteFailuresAndLeavesNoPartialFile) {
    QTemporaryDir dir;
    // The folder does not exist, so begin() already fails, before anything is written.
    VCardExport missing(dir.filePath(QStringLiteral("no/such/folder/out.vcf")));
    try {
        missing.begin();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("create file error. "))) << e.what();
    }

    const QString path = dir.filePath(QStringLiteral("full.vcf"));
    VCardExport writer(path);
    FileSizeLimit disk(1000);
    writer.begin();
    // A 40000-character note makes this single card far larger than 1000 bytes.
    writer.write(contact(QStringLiteral("Big"), {{pim::ENTITY_NOTE, entity({{"data1", QString(40000, 'n')}})}}));
    try {
        // The write error is expected from end(), not from write(). Afterwards the folder lists no
        // file at all, hidden ones included.
        writer.end();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("write file error. "))) << e.what();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
