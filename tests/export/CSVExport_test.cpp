/*
 * Checks the contact writers by running begin, write for each contact and end into a temporary
 * file and comparing the exact bytes. CSVExport writes comma-separated rows with quoting, while
 * TxtExport pads each field to a fixed width. The column rank and width helpers decide both the
 * header order and the widths. A last test checks that a failed create or write throws and leaves
 * no file behind.
 */
#include "export/CSVExport.h"
#include "export/TxtExport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// The writer gets the whole list as well as each contact in turn. The file is read back before the
// temporary directory is removed.
template <typename Writer>
QByteArray exportAll(const QList<pim::_Contact>& contacts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    Writer writer(path, &contacts);
    writer.begin();
    for (const pim::_Contact& c : contacts)
        writer.write(c);
    writer.end();
    return testutil::readFile(path);
}

// Columns follow rank rather than input order, so Home comes after both Mobile numbers. Repeats
// are numbered "Mobile 2" and "Home 2". A note containing a quote and CRLF is quoted with the
// quote doubled. Values starting with = or @ get a leading apostrophe, while "-555 01" does not.
// An empty contact still gives a full row of commas.
TEST(CSVExport, ColumnsInRankOrderWithNumberedRepeats) {
    const QList<pim::_Contact> contacts{
        contact(QStringLiteral("Ann Lee"),
                {{pim::ENTITY_NAME, entity({{"data2", "Ann"}, {"data3", "Lee"}})},
                 {pim::ENTITY_PHONE, entity({{"data1", "111"}, {"data2", 2}})},
                 {pim::ENTITY_PHONE, entity({{"data1", "222"}, {"data2", 2}})},
                 {pim::ENTITY_PHONE, entity({{"data1", "333"}, {"data2", 1}})},
                 {pim::ENTITY_NOTE, entity({{"data1", "say \"hi\",\r\nbye"}})},
                 {pim::ENTITY_ADDRESS, entity({{"data2", 1}, {"data7", "Oslo"}})},
                 {pim::ENTITY_ADDRESS, entity({{"data2", 1}, {"data7", "Bergen"}, {"data4", "Strandkaien 1"}})},
                 {pim::ENTITY_IM, entity({{"data1", "ann"}})}}),
        contact(QStringLiteral("Formula"), {{pim::ENTITY_NAME, entity({{"data2", "=cmd|x"}})},
                                            {pim::ENTITY_PHONE, entity({{"data1", "-555 01"}, {"data2", 2}})},
                                            {pim::ENTITY_ORGANIZATION, entity({{"data1", "@Acme, Inc"}})}}),
        contact(QStringLiteral("Nobody"), {})};
    EXPECT_EQ(exportAll<CSVExport>(contacts),
              QByteArray("First Name,Last Name,Company,Tel:Mobile,Tel:Mobile 2,Tel:Home,Addr:Home:City,"
                         "Addr:Home 2:City,Addr:Home 2:Street,IM:Other,Notes\r\n"
                         "Ann,Lee,,111,222,333,Oslo,Bergen,Strandkaien 1,ann,\"say \"\"hi\"\",\r\nbye\"\r\n"
                         "'=cmd|x,,\"'@Acme, Inc\",-555 01,,,,,,,\r\n"
                         ",,,,,,,,,,\r\n"));
}

// With no contacts, CSV writes just an empty header line; TxtExport with one empty contact writes
// an empty header and an empty row.
TEST(CSVExport, NoContactsGiveAnEmptyHeader) {
    EXPECT_EQ(exportAll<CSVExport>({}), QByteArray("\r\n"));
    EXPECT_EQ(exportAll<TxtExport>({contact(QStringLiteral("A"), {})}), QByteArray("\r\n\r\n"));
}

// Company is 25 wide, street 50 and notes 100. The 30-character company overflows its width
// unpadded, CRLF inside a note becomes two spaces, and missing fields pad with 25+50 = 75 spaces.
// The comparison uses QString, so "Zoë" pads by characters.
TEST(TxtExport, PadsEveryFieldToItsWidth) {
    const QList<pim::_Contact> contacts{
        contact(QStringLiteral("A"), {{pim::ENTITY_ORGANIZATION, entity({{"data1", QString(30, 'c')}})},
                                      {pim::ENTITY_ADDRESS, entity({{"data2", 1}, {"data4", "Storgata 1"}})},
                                      {pim::ENTITY_NOTE, entity({{"data1", "a\r\nb"}})}}),
        contact(QStringLiteral("B"), {{pim::ENTITY_NOTE, entity({{"data1", "Zoë"}})}})};
    const QString expected = QStringLiteral("Company").leftJustified(25) + QStringLiteral("Addr:Home:Street").leftJustified(50) +
                             QStringLiteral("Notes").leftJustified(100) + QStringLiteral("\r\n") + QString(30, 'c') +
                             QStringLiteral("Storgata 1").leftJustified(50) + QStringLiteral("a  b").leftJustified(100) +
                             QStringLiteral("\r\n") + QString(75, ' ') + QStringLiteral("Zoë").leftJustified(100) +
                             QStringLiteral("\r\n");
    EXPECT_EQ(QString::fromUtf8(exportAll<TxtExport>(contacts)), expected);
}

// A number after a label does not change the column's rank or width: "Addr:Home 3:Street" ranks
// 404 like any street.
TEST(ContactColumns, RankAndWidthIgnoreTheNumber) {
    struct Case {
        const char* name;
        int rank;
        int width;
    };
    for (const Case& c : {Case{"Prefix", 10, 25}, Case{"Category 2", 60, 25}, Case{"Tel:", 100, 25},
                          Case{"Date:Birthday", 300, 20}, Case{"Addr:Work:Country", 401, 25},
                          Case{"Addr:Home 3:Street", 404, 50}, Case{"Addr:Home:Postcode", 405, 25},
                          Case{"IM:QQ", 500, 25}, Case{"Rel:Referred by", 600, 25}, Case{"Url:Home page 2", 700, 60},
                          Case{"Notes", 800, 100}, Case{"Other", 1000, 25}}) {
        EXPECT_EQ(contactColumnRank(QString::fromLatin1(c.name)), c.rank) << c.name;
        EXPECT_EQ(txtColumnWidth(QString::fromLatin1(c.name)), c.width) << c.name;
    }
}

// begin throws when the folder does not exist. With FileSizeLimit at 1000 bytes, the
// 40000-character note makes end throw an error starting "write file error. ", and the directory
// is left with no file at all.
TEST(CSVExport, ReportsCreateAndWriteFailuresAndLeavesNoPartialFile) {
    QTemporaryDir dir;
    const QList<pim::_Contact> contacts{
        contact(QStringLiteral("Big"), {{pim::ENTITY_NOTE, entity({{"data1", QString(40000, 'n')}})}})};
    CSVExport missing(dir.filePath(QStringLiteral("no/such/out.csv")), &contacts);
    EXPECT_THROW(missing.begin(), std::runtime_error);

    CSVExport writer(dir.filePath(QStringLiteral("full.csv")), &contacts);
    FileSizeLimit disk(1000);
    writer.begin();
    writer.write(contacts.first());
    try {
        writer.end();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("write file error. "))) << e.what();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
