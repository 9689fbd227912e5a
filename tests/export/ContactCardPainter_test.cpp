/*
 * Checks contact card output from start to finish. Cards painted into a PDF are read back with the
 * pdftotext tool and matched by name and page. A single card's text is checked for which fields
 * appear. The PDF exporter is made to fail on a missing folder and on a full disk. One test body
 * runs over the portrait and landscape cases and compares the names found on each page with the
 * expected lists.
 */
#include "export/ContactCardPainter.h"
#include "export/PdfExport.h"

#include "ContactFixtures.h"
#include "ExportTestSupport.h"
#include "TestHelpers.h"

#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// The names on each page of the PDF, as poppler reads them.
QList<QStringList> namesByPage(const QString& path) {
    QList<QStringList> pages;
    // Pages count from 1, and each page is extracted alone (-f and -l set to the same page, output
    // to standard output), so each name lands in the list of the page it was drawn on, in reading
    // order.
    for (int page = 1; page <= exporttest::pdfPages(path); ++page) {
        const QString text = QString::fromUtf8(exporttest::run(
            QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), path, "-"}));
        QStringList names;
        const QRegularExpression name(QStringLiteral("Person [0-9]+"));
        for (auto it = name.globalMatch(text); it.hasNext();)
            names.append(it.next().captured());
        pages.append(names);
    }
    return pages;
}

// Builds the expected names from "Person from" to "Person to", inclusive; range(9, 9) is the
// single name "Person 9".
QStringList range(int from, int to) {
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(QStringLiteral("Person %1").arg(i));
    return names;
}

struct LayoutCase {
    const char* name;
    QPageLayout::Orientation orientation;
    int contacts;
    QList<QStringList> pages;
};

class CardLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CardLayout, PutsEveryCardOnItsPage) {
    const LayoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cards.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setResolution(96);
        // The expected lists put 8 cards on a portrait page and 4 on a landscape page at this
        // size, resolution and 20-point margin: 9 portrait cards give pages 1–8 and 9, and 9
        // landscape cards give 1–4, 5–8 and 9.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), c.orientation, QMarginsF(20, 20, 20, 20), QPageLayout::Point));
        ContactCardPainter cards;
        ASSERT_TRUE(cards.begin(&pdf));
        for (const pim::_Contact& person : people(c.contacts))
            cards.paintCard(person);
        EXPECT_TRUE(cards.end());
    }
    EXPECT_EQ(namesByPage(path), c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, CardLayout,
    ::testing::Values(LayoutCase{"portraitOne", QPageLayout::Portrait, 1, {range(1, 1)}},
                      LayoutCase{"portraitEight", QPageLayout::Portrait, 8, {range(1, 8)}},
                      LayoutCase{"portraitNine", QPageLayout::Portrait, 9, {range(1, 8), range(9, 9)}},
                      LayoutCase{"portraitNone", QPageLayout::Portrait, 0, {{}}},
                      LayoutCase{"landscapeOne", QPageLayout::Landscape, 1, {range(1, 1)}},
                      LayoutCase{"landscapeEight", QPageLayout::Landscape, 8, {range(1, 4), range(5, 8)}},
                      LayoutCase{"landscapeNine", QPageLayout::Landscape, 9, {range(1, 4), range(5, 8), range(9, 9)}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ContactCard, ShowsTheFourHighestPhonesAndTheFirstOfEachBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.pdf"));
    const pim::_Contact person = contact(
        QStringLiteral("Ann Lee"),
        {{pim::ENTITY_PHONE, entity({{"data1", "other-1"}, {"data2", 7}})},
         {pim::ENTITY_PHONE, entity({{"data1", "work-2"}, {"data2", 3}})},
         {pim::ENTITY_PHONE, entity({{"data1", "home-3"}, {"data2", 1}})},
         {pim::ENTITY_PHONE, entity({{"data1", "main-4"}, {"data2", 12}})},
         {pim::ENTITY_PHONE, entity({{"data1", "mobile-5"}, {"data2", 2}})},
         {pim::ENTITY_PHONE, entity({{"data1", "pager-6"}, {"data2", 6}})},
         {pim::ENTITY_EVENT, entity({{"data1", "2001-01-01"}, {"data2", 1}})},
         {pim::ENTITY_EVENT, entity({{"data1", "1980-05-17"}, {"data2", 3}})},
         {pim::ENTITY_EMAIL, entity({{"data1", "ann@example.org"}})},
         {pim::ENTITY_ORGANIZATION, entity({{"data1", "Acme"}, {"data4", "Engineer"}})},
         {pim::ENTITY_ADDRESS, entity({{"data4", "Main St 1"}, {"data7", "Oslo"}, {"data10", "Norway"}})},
         {pim::ENTITY_ADDRESS, entity({{"data4", "Second St"}})},
         {pim::ENTITY_NOTE, entity({{"data1", "secret note"}})}});
    PdfExport writer(path);
    writer.begin();
    writer.write(person);
    writer.end();
    // simplified() folds the line breaks pdftotext puts between words, so texts of several words
    // such as "Engineer Acme" still match.
    const QString text = exporttest::pdfText(path).simplified();
    // Of the six phones, the expected text keeps type codes 12, 2, 1 and 3 and drops 7 and 6. Of
    // the two events, only the one with type 3 appears, under a birthday label. Only the first
    // address is shown, with the title before the company. The note never appears.
    for (const char* shown : {"Ann Lee", "Engineer Acme", "Birthday:", "Mobile:", "mobile-5", "main-4", "home-3",
                              "work-2", "E-Mail:", "ann@example.org", "Address:", "Main St 1", "Oslo", "Norway"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " in " << text.toStdString();
    for (const char* hidden : {"other-1", "pager-6", "Second St", "secret note", "2001"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
    EXPECT_EQ(renderContactCard(339, 211, person).size(), QSize(339, 211));
}

TEST(PdfExport, FailuresLeaveNoFile) {
    QTemporaryDir dir;
    PdfExport missing(dir.filePath(QStringLiteral("no/such/cards.pdf")));
    try {
        missing.begin();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // A folder that does not exist makes begin() throw, with a message starting with the
        // create-file prefix.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("create file error. "))) << e.what();
    }

    PdfExport writer(dir.filePath(QStringLiteral("full.pdf")));
    // With files capped at 2000 bytes, twenty cards cannot fit, so end() throws; the listing,
    // hidden files included, shows nothing left behind, partial or otherwise.
    FileSizeLimit disk(2000);
    writer.begin();
    for (const pim::_Contact& person : people(20))
        writer.write(person);
    EXPECT_THROW(writer.end(), std::runtime_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
