/*
 * Checks HtmlExport's contact page: block() text for one contact, character for character;
 * escaping of contact values; photos saved per contact beside a shared placeholder; and the head
 * and tail of a page with no contacts. Pages are written through begin, write per contact, end,
 * then read back. Python's XML parser checks independently that no contact value broke the markup.
 */
#include "export/HtmlExport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// A 4 by 4 red image encoded as PNG in memory, used as a valid photo.
QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes contacts to contacts.html in folder and returns the page as text.
QString exportPage(const QString& folder, const QList<pim::_Contact>& contacts) {
    const QString path = QDir(folder).filePath(QStringLiteral("contacts.html"));
    HtmlExport writer(path);
    writer.begin();
    for (const pim::_Contact& c : contacts)
        writer.write(c);
    writer.end();
    return QString::fromUtf8(testutil::readFile(path));
}

TEST(HtmlExport, BlockOfOneContact) {
    QTemporaryDir dir;
    HtmlExport writer(dir.filePath(QStringLiteral("p.html")));
    // Lines end in CRLF. A contact without a photo points at photos/contact.png, and its one phone
    // becomes one list item under a Phone heading.
    EXPECT_EQ(writer.block(contact(QStringLiteral("Ann Lee"),
                                   {{pim::ENTITY_PHONE, entity({{"data1", "+1 555 0100"}, {"data2", 2}})}}),
                           1),
              QStringLiteral("<div style=\"margin-bottom:50px;\">\r\n"
                             "<img class=\"photo\" src=\"photos/contact.png\" width=\"128\" />\r\n"
                             "<div class=\"ct_name\">\r\n"
                             "Ann Lee\r\n"
                             "</div><div style=\"clear:both\"></div>\r\n"
                             "<div style=\"margin-bottom:20px;\">\r\n"
                             "<h2 class=\"ent_group\">Phone:</h2>\r\n"
                             "<ul class=\"ent_list\">\r\n"
                             "<li>Mobile:+1 555 0100</li>\r\n"
                             "</ul>\r\n"
                             "</div>\r\n"
                             "</div>\r\n"));
    // The name block holds name, nickname, job and first company. The name is escaped, the
    // nickname quoted, title and department joined by " - ", and the company's & written as &amp;.
    const QString named = writer.block(
        contact(QStringLiteral("Ann <b>Lee</b>"),
                {{pim::ENTITY_NICKNAME, entity({{"data1", "Annie"}})},
                 {pim::ENTITY_ORGANIZATION, entity({{"data1", "Acme & Co"}, {"data4", "Engineer"}, {"data5", "Sales"}})},
                 {pim::ENTITY_ORGANIZATION, entity({{"data1", "Beta"}})}}),
        2);
    EXPECT_TRUE(named.contains(
        QStringLiteral("Ann &lt;b&gt;Lee&lt;/b&gt;<br/>&quot;Annie&quot;<br/>Engineer - Sales<br/>Acme &amp; Co\r\n")))
        << named.toStdString();
    // An organization with only data1 is listed under Organization as Other:Beta.
    EXPECT_TRUE(named.contains(QStringLiteral("<h2 class=\"ent_group\">Organization:</h2>\r\n<ul class=\"ent_list\">\r\n"
                                              "<li>Other:Beta</li>")));
    // Without a phone entity there is no Phone group at all.
    EXPECT_FALSE(named.contains(QStringLiteral("Phone:")));
}

TEST(HtmlExport, PhotosNumberedPerBlockAndPageIsWellFormed) {
    QTemporaryDir dir;
    pim::_Contact first = everyKind();
    // Two valid photos, plus one whose bytes are not an image.
    first.entities[pim::ENTITY_PHOTO] = {entity({{"data15", png()}})};
    pim::_Contact second = contact(QStringLiteral("Same id <script>"), {{pim::ENTITY_PHOTO, entity({{"data15", png()}})}});
    pim::_Contact third = contact(QStringLiteral("Broken picture"), {{pim::ENTITY_PHOTO, entity({{"data15", "nope"}})}});
    const QString page = exportPage(dir.path(), {first, second, third});
    // Valid photos are numbered in page order and saved as JPEG under photos/. The broken one
    // falls back to the placeholder.
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"photos/1.jpg\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"photos/2.jpg\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("src=\"photos/contact.png\"")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</div>\r\n</body></html>")));
    // photos/ holds exactly the two numbered photos and the placeholder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("photos"))).entryList(QDir::Files),
              QStringList({"1.jpg", "2.jpg", "contact.png"}));
    QImage saved;
    EXPECT_TRUE(saved.load(dir.filePath(QStringLiteral("photos/1.jpg")), "JPEG"));

    // An XML parser reads the page: no value from a contact opened or broke a tag.
    const QByteArray text = runPython(QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/1999/xhtml}'
print('|'.join(''.join(d.itertext()).strip().split('\n')[0] for d in root.iter(ns + 'div') if d.get('class') == 'ct_name'))
)"),
                                         {dir.filePath(QStringLiteral("contacts.html"))});
    // The first text line of each ct_name div, joined with '|'. The name holding a script tag
    // comes back as plain text.
    EXPECT_EQ(QString::fromUtf8(text).trimmed(),
              QStringLiteral("Dr. Zoë Ångström-Lee Jr.\"Zo; \"Z\"\"Engineer - R&DAcme; Söhne|Same id <script>|Broken picture"));
}

TEST(HtmlExport, NoContactsGiveHeadAndTail) {
    QTemporaryDir dir;
    // An empty list still gives the full XHTML head and the closing tags.
    const QString page = exportPage(dir.path(), {});
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("<body style=\"background-color:#F1F5FB\">\r\n</body></html>")));
    // The placeholder is written even when no contact is.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("photos"))).entryList(QDir::Files), QStringList({"contact.png"}));
}

}  // namespace
