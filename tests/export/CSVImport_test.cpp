/*
 * Checks the contact reader by writing CSV bytes or fixture files, reading every record and
 * comparing each contact's canonical lines of the form "kind/index/field=value". Parameterised
 * cases cover header spellings, encodings, quoting and formula guards. Fixture files from two
 * address-book exports cover every mapped column. Further tests run a round trip through
 * CSVExport, interoperate with Python's csv module both ways, and check a huge repeated header and
 * a failing open.
 */
#include "export/CSVExport.h"
#include "export/CSVImport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// Reads the whole file: open, then the optional record count, then next until hasNext is false,
// then close.
QList<pim::_Contact> importFile(const QString& path, int* count = nullptr) {
    CSVImport reader;
    reader.open(path);
    if (count)
        *count = reader.count();
    QList<pim::_Contact> contacts;
    while (reader.hasNext())
        contacts.append(reader.next());
    reader.close();
    return contacts;
}

// The file lives only for the duration of the call, and the contacts are returned after the reader
// has closed it.
QList<pim::_Contact> importBytes(const QByteArray& bytes, int* count = nullptr) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    testutil::writeFile(path, bytes);
    return importFile(path, count);
}

struct RowCase {
    const char* name;
    QByteArray file;
    // Each contact is listed as its canonical lines, in the order canonical returns them.
    QList<QStringList> contacts;  // canonical forms
};

class CSVImportRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(CSVImportRows, BuildsTheContacts) {
    QList<QStringList> got;
    for (const pim::_Contact& c : importBytes(GetParam().file))
        got.append(canonical(c));
    EXPECT_EQ(got, GetParam().contacts);
}

// Notes on the cases. Street lines join with a space, and the country follows on a new line in the
// full address. Lowercase or trailing-space header spellings are ignored, while a whitespace-only
// note is kept. The BOM, CRLF endings, a short row and a last record without a newline are all
// accepted. Bytes that are not UTF-8 are read as Windows-1252, and the full name drops the leading
// space. The apostrophe guard is removed only before "=", and a header alone gives no contacts.
INSTANTIATE_TEST_SUITE_P(
    CSV, CSVImportRows,
    ::testing::Values(
        RowCase{"separatePhones",
                "First Name,Last Name,Mobile Phone,Home Phone,Home Phone 2\nAnna,Berg,111,222,333\n",
                {{"fullName=Anna Berg", "1/0/data1=Anna Berg", "1/0/data2=Anna", "1/0/data3=Berg", "3/0/data1=111",
                  "3/0/data2=2", "3/1/data1=222", "3/1/data2=1", "3/2/data1=333", "3/2/data2=1"}}},
        RowCase{"streetLinesJoined",
                "Last Name,Home Street,Home Street 2,Home Country/Region,Other Phone\nX,Main St 1,Apt 4,NO,5\n",
                {{"fullName=X", "1/0/data1=X", "1/0/data3=X", "3/0/data1=5", "12/0/data1=Main St 1 Apt 4\nNO",
                  "12/0/data10=NO", "12/0/data2=1", "12/0/data4=Main St 1 Apt 4"}}},
        RowCase{"messagingAndNumberedColumns",
                "First Name,IM:Skype,IM:Other,Tel:Mobile,Tel:Mobile 2,Addr:Home:City,Addr:Home 2:City\n"
                "A,anna.b,x,1,2,Oslo,Bergen\n",
                {{"fullName=A", "1/0/data1=A", "1/0/data2=A", "3/0/data1=1", "3/0/data2=2", "3/1/data1=2",
                  "3/1/data2=2", "8/0/data1=anna.b", "8/0/data2=1", "8/0/data5=4", "8/1/data1=x", "8/1/data2=1",
                  "12/0/data1=Oslo", "12/0/data2=1", "12/0/data7=Oslo", "12/1/data1=Bergen", "12/1/data2=1",
                  "12/1/data7=Bergen"}}},
        RowCase{"noNameFallsBackToCompany", "Company,Business Phone\nAcme,7\n",
                {{"fullName=Acme", "3/0/data1=7", "3/0/data2=3", "10/0/data1=Acme"}}},
        RowCase{"unknownSpellingSkipped", "first name,First Name ,Notes\nA,B,   \n", {{"fullName=", "9/0/data1=   "}}},
        RowCase{"bomLastRecordAndShortRows", "\xEF\xBB\xBF" "First Name,Notes\r\nA\r\nB,\"x\r\ny\"",
                {{"fullName=A", "1/0/data1=A", "1/0/data2=A"},
                 {"fullName=B", "1/0/data1=B", "1/0/data2=B", "9/0/data1=x\r\ny"}}},
        RowCase{"windows1252", "First Name,Last Name\n J\xFCrgen,M\xFCller\x80\n",
                {{"fullName=Jürgen Müller€", "1/0/data1=Jürgen Müller€", "1/0/data2= Jürgen", "1/0/data3=Müller€"}}},
        RowCase{"formulaGuardStripped", "First Name,Notes\n'=A,'tis\n",
                {{"fullName==A", "1/0/data1==A", "1/0/data2==A", "9/0/data1='tis"}}},
        RowCase{"headerOnly", "First Name,Last Name\n", {}}),
    [](const auto& i) { return std::string(i.param.name); });

// The reader's count must match the single record the file holds.
TEST(CSVImport, OutlookExportWithEveryMappedColumn) {
    int count = 0;
    const QList<pim::_Contact> contacts = importFile(testutil::sourcePath(QStringLiteral("tests/export/data/outlook.csv")), &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(canonical(contacts[0]),
              QStringList({"fullName=Dr. Jürgen K. Müller Jr.", "1/0/data1=Dr. Jürgen K. Müller Jr.", "1/0/data2=Jürgen",
                           "1/0/data3=Müller", "1/0/data4=K.", "1/0/data5=Dr.", "1/0/data6=Jr.",
                           "3/0/data1=+49 40 1", "3/0/data2=19", "3/1/data1=+49 40 2", "3/1/data2=4",
                           "3/2/data1=+49 40 3", "3/2/data2=3", "3/3/data1=+49 170 4", "3/3/data2=17",
                           "3/4/data1=+49 40 5", "3/4/data2=8", "3/5/data1=+49 171 6", "3/5/data2=9",
                           "3/6/data1=+49 40 7", "3/6/data2=10", "3/7/data1=+49 40 8", "3/7/data2=5",
                           "3/8/data1=+49 40 9", "3/8/data2=1", "3/9/data1=+49 40 10", "3/9/data2=1",
                           "3/10/data1=+49 40 11", "3/10/data2=11", "3/11/data1=+49 172 12", "3/11/data2=2",
                           "3/12/data1=+49 40 13", "3/12/data2=13", "3/13/data1=+49 40 14", "3/14/data1=+49 40 15",
                           "3/14/data2=6", "3/15/data1=+49 40 16", "3/15/data2=12", "3/16/data1=+49 40 17",
                           "3/16/data2=14", "3/17/data1=+49 40 18", "3/17/data2=16", "3/18/data1=+49 40 19",
                           "3/18/data2=15", "4/0/data1=j@home.example", "4/0/data2=1", "4/1/data1=j@work.example",
                           "4/1/data2=2", "4/2/data1=j@other.example", "6/0/data1=2001-06-01", "6/0/data2=1",
                           "6/1/data1=1970-02-03", "6/1/data2=3", "7/0/data2=Kunden;VIP",
                           "9/0/data1=Erste Zeile\r\nzweite, \"zitiert\"", "10/0/data1=Müller & Söhne",
                           "10/0/data4=Leiter", "10/0/data5=Vertrieb", "11/0/data1=Petra", "11/0/data2=1",
                           "11/1/data1=Lena", "11/1/data2=3", "11/2/data1=Anna", "11/2/data2=7", "11/3/data1=Karl",
                           "11/3/data2=11", "11/4/data1=Maria", "11/4/data2=14",
                           "12/0/data1=Hafenstraße 1 Gebäude B\nHamburg, HH 20457", "12/0/data2=2",
                           "12/0/data4=Hafenstraße 1 Gebäude B", "12/0/data7=Hamburg", "12/0/data8=HH",
                           "12/0/data9=20457", "12/1/data1=Elbchaussee 5\nHamburg, 22763", "12/1/data2=1",
                           "12/1/data4=Elbchaussee 5", "12/1/data7=Hamburg", "12/1/data9=22763",
                           "12/2/data1=Sylt 3\nWesterland", "12/2/data4=Sylt 3", "12/2/data7=Westerland",
                           "13/0/data1=http://mueller.example", "13/0/data2=1"}));
}

TEST(CSVImport, GoogleExportWithEveryMappedColumn) {
    const QList<pim::_Contact> contacts = importFile(testutil::sourcePath(QStringLiteral("tests/export/data/google.csv")));
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(canonical(contacts[0]),
              QStringList({"fullName=Mr. 小龍 李", "1/0/data1=Mr. 小龍 李", "1/0/data2=小龍", "1/0/data3=李",
                           "1/0/data5=Mr.", "4/0/data1=bruce@example.hk", "4/0/data2=1", "5/0/data1=Dragon",
                           "6/0/data1=1940-11-27", "6/0/data2=3"}));
}

TEST(CSVImport, RoundTripThroughTheExport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.csv"));
    pim::_Contact all = everyKind();
    // The photo is removed because a CSV table has no picture column.
    all.entities.remove(pim::ENTITY_PHOTO);  // a table has no picture column
    const QList<pim::_Contact> contacts{
        all,
        contact(QStringLiteral("=Formula -1"),
                {{pim::ENTITY_NAME, entity({{"data1", "=Formula -1"}, {"data2", "=Formula"}, {"data3", "-1"}})},
                 {pim::ENTITY_PHONE, entity({{"data1", "+47 1"}, {"data2", 2}})},
                 {pim::ENTITY_PHONE, entity({{"data1", "+47 2"}, {"data2", 2}})},
                 {pim::ENTITY_GROUP, entity({{"data2", "A"}})},
                 {pim::ENTITY_GROUP, entity({{"data2", "@B"}})}})};
    CSVExport writer(path, &contacts);
    writer.begin();
    for (const pim::_Contact& c : contacts)
        writer.write(c);
    writer.end();
    const QList<pim::_Contact> back = importFile(path);
    ASSERT_EQ(back.size(), contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        QStringList expected = canonical(contacts[i]);
        // A type code of 0 is stored as no code, which reads as 0 again.
        expected.removeIf([](const QString& line) { return line.endsWith(QLatin1String("/data2=0")); });
        EXPECT_EQ(canonical(back[i]), expected) << i;
    }
}

// Our file as Python's csv module reads it, and its file as we read it.
TEST(CSVInterop, PythonCsvModuleBothWays) {
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.csv"));
    const QList<pim::_Contact> contacts{everyKind()};
    CSVExport writer(ours, &contacts);
    writer.begin();
    writer.write(contacts.first());
    writer.end();
    const QByteArray rows = runPython(QStringLiteral(R"(
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8', newline='')))
r = rows[0]
print(json.dumps([len(rows), r['First Name'], r['Last Name'], r['Tel:Mobile'], r['Tel:Work'], r['Email:Work'],
                  r['Addr:Home:Street'], r['Notes'], r['Company']], ensure_ascii=False))
)"),
                                       {ours});
    EXPECT_EQ(QString::fromUtf8(rows).trimmed(),
              QStringLiteral(R"([1, "Zoë", "Ångström-Lee", "+1 555 0100", "+44 20 7946 0000", "zoe@example.org", "Main St 1\nFlat 2", "Met at the fair,\r\nsecond line; \\ end", "Acme; Söhne"])"));

    const QString theirs = dir.filePath(QStringLiteral("theirs.csv"));
    runPython(QStringLiteral(R"(
import csv, sys
with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:
    w = csv.writer(f)
    w.writerow(['First Name', 'Last Name', 'Mobile Phone', 'Notes'])
    w.writerow(['Åse', 'Nilsen, Jr', '+47 1', 'a "quoted"\nline'])
)"),
              {theirs});
    const QList<pim::_Contact> back = importFile(theirs);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(canonical(back[0]),
              QStringList({"fullName=Åse Nilsen, Jr", "1/0/data1=Åse Nilsen, Jr", "1/0/data2=Åse", "1/0/data3=Nilsen, Jr",
                           "3/0/data1=+47 1", "3/0/data2=2", "9/0/data1=a \"quoted\"\nline"}));
}

// A header that repeats one column a few hundred thousand times (a hostile
// or broken file) joins the cells once: the import ends, with every cell.
TEST(CSVImport, HugeHeaderOfRepeatedColumnsEnds) {
    // 400000 "Last Name" columns each hold "x", and they join into one last name: 400000
    // characters plus 399999 one-character separators, which is 799999 = 2*kColumns-1.
    constexpr int kColumns = 400000;
    QByteArray header, row;
    for (int i = 0; i < kColumns; ++i) {
        header += i ? ",Last Name" : "Last Name";
        row += i ? ",x" : "x";
    }
    const QList<pim::_Contact> contacts = importBytes(header + "\r\n" + row + "\r\n");
    ASSERT_EQ(contacts.size(), 1);
    const QList<pim::_Entity> names = contacts[0].entities.value(pim::ENTITY_NAME);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].text(QStringLiteral("data3")).size(), 2 * kColumns - 1);
}

TEST(CSVImport, OpenFailsWithTheFileError) {
    CSVImport reader;
    // A path that cannot be opened makes open throw a std::runtime_error.
    EXPECT_THROW(reader.open(QStringLiteral("/nonexistent/x.csv")), std::runtime_error);
}

}  // namespace
