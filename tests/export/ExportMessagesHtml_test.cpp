// Conversation pages: the golden page of the fixed set, the page read by
// Python's html.parser (message text stays text), the copies in "files" and
// the emoji pictures, date lines and bubbles.
#include "ContactFixtures.h"
#include "ExportTestSupport.h"
#include "MessageFixture.h"
#include "TestHelpers.h"

#include "core/MsgOrder.h"
#include "export/ExportMessagesHtml.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the messages to page.html under dir through one begin, write-per-message, end sequence
// and returns the page's bytes. The list goes through sortMessages first, so the page follows that
// order rather than the caller's.
QByteArray writePage(const QDir& dir, QList<_MsgMessage*> messages) {
    sortMessages(messages);
    ExportMessagesHtml w(dir, QStringLiteral("page.html"));
    w.begin();
    for (const _MsgMessage* m : messages)
        w.write(*m);
    w.end();
    return testutil::readFile(dir.filePath(QStringLiteral("page.html")));
}

TEST(ExportMessagesHtml, MatchesGoldenAndKeepsMessageTextAsText) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // All of the fixture's messages go onto one page in a temporary folder, which also receives
    // the files/ and emoji/ copies.
    const QByteArray page = writePage(dir, fx.all());
    // Thumbnail and card pictures are named by the cache (a hash of the attachment's path).
    const QByteArray normalised = QString::fromUtf8(page)
                                      .replace(QRegularExpression(QStringLiteral("[0-9a-f]{32}\\.(thumb|jpg)")),
                                               QStringLiteral("PICTURE.\\1"))
                                      .toUtf8();
    // The normalised text is both stored and compared. A golden file written with
    // QV_UPDATE_GOLDEN=1 therefore holds PICTURE.thumb and PICTURE.jpg, not the hash names that
    // change with the temporary path.
    EXPECT_EQ(normalised, exporttest::golden(QStringLiteral("messages.html"), normalised));

    // Every start tag and every text node as Python's parser sees them.
    const QString parsed = QString::fromUtf8(contactfixture::runPython(
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def handle_starttag(self, tag, attrs): print('TAG', tag, dict(attrs).get('href', ''))\n"
        "    def handle_data(self, data): print('TEXT', data.strip())\n"
        "P().feed(open(sys.argv[1], encoding='utf-8').read())\n",
        {dir.filePath(QStringLiteral("page.html"))}));
    // Markup inside a message must reach the parser as a text node: no script start tag at all,
    // and the literal characters come back through handle_data.
    EXPECT_FALSE(parsed.contains(QStringLiteral("TAG script")));
    EXPECT_TRUE(parsed.contains(QStringLiteral("TEXT <script>alert(1)</script>\n"))) << parsed.toStdString();
    // Text shaped like a spreadsheet formula is also kept verbatim.
    EXPECT_TRUE(parsed.contains(QStringLiteral("TEXT =HYPERLINK(\"http://x.invalid\",\"y\")\n")));
    // The attachment's link points at its copy under files/, relative to the page.
    EXPECT_TRUE(parsed.contains(QStringLiteral("TAG a files/IMG_1.png\n")));
    // The sender's name stands above a group message from a handle without a contact name.
    EXPECT_TRUE(parsed.contains(QStringLiteral("TEXT +447700900002\n")));

    // The picture and the contact card are copied into files/, and the emoji picture must load as
    // an image.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("files/IMG_1.png"))).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("files/Ann.vcf"))).isFile());
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("emoji/1F600.png"))).isNull());
    // The card's picture is found by its hash name inside the link to the .vcf, then opened to
    // check that it is 200 by 90.
    const QRegularExpressionMatch card =
        QRegularExpression(QStringLiteral("<a href=\"files/Ann.vcf\"><img src=\"files/([0-9a-f]{32}.jpg)\"")).match(QString::fromUtf8(page));
    ASSERT_TRUE(card.hasMatch());
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("files/") + card.captured(1))).size(), QSize(200, 90));
    // emoji/ holds exactly one file, the one loaded above.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("emoji"))).entryList(QDir::Files).size(), 1);
}

TEST(ExportMessagesHtml, DateLinesBubblesAndCopies) {
    MessageFixture fx;
    _MsgChat& chat = fx.chats[0];
    // Adds a text message to the first chat, offset seconds after kBase. The returned pointer
    // refers into fx.messages.
    auto make = [&](int offset, const QString& text) {
        _MsgMessage& m = fx.messages.emplace_back();
        m.chat = &chat;
        m.date = MessageFixture::kBase + offset;
        m.text = text;
        return &m;
    };
    _MsgMessage* a = make(0, QStringLiteral("a"));
    _MsgMessage* b = make(30, QStringLiteral("b"));
    _MsgMessage* c = make(61, QStringLiteral("c"));
    _MsgMessage* empty = make(62, {});
    // empty has neither text nor attachments. twoPictures gets no text and two attachments below.
    _MsgMessage* twoPictures = make(63, {});
    // Two attachments whose files share a name, one with characters a link must encode.
    QTemporaryDir other;
    // Both copies of the first attachment become video/mp4 with rowids 10 and 11. The second
    // points at an IMG_1.png in another folder, so its copy needs a different name under files/.
    for (int i = 0; i < 2; ++i) {
        _MsgAttachment& att = fx.attachments.emplace_back(fx.attachments[0]);
        att.rowid = 10 + i;
        att.localPath = i == 0 ? fx.attachments[0].localPath : other.filePath(QStringLiteral("IMG_1.png"));
        QFile::copy(fx.attachments[0].localPath, other.filePath(QStringLiteral("IMG_1.png")));
        att.mime_type = QStringLiteral("video/mp4");
        twoPictures->attachments.insert(QString::number(att.rowid), &att);
    }
    _MsgMessage* odd = make(64, {});
    // This file name holds a space, an ampersand and a double quote, and each must be
    // percent-encoded in the href.
    _MsgAttachment& named = fx.attachments.emplace_back(fx.attachments[0]);
    named.rowid = 20;
    named.localPath = other.filePath(QStringLiteral("a b&c\".bin"));
    testutil::writeFile(named.localPath, "x");
    named.mime_type = QStringLiteral("application/octet-stream");
    odd->attachments.insert(QStringLiteral("20"), &named);

    QTemporaryDir tmp;
    const QString page = QString::fromUtf8(writePage(QDir(tmp.path()), {a, b, c, empty, twoPictures, odd}));
    EXPECT_EQ(page.count(QStringLiteral("<div class=\"dt\">")), 2);  // at a, and at c (61 s after a)
    // One bubble for each of a, b and c, one for the message with neither text nor attachment, one
    // per attachment of twoPictures, and one for odd.
    EXPECT_EQ(page.count(QStringLiteral("<div class=\"bb1\">")), 3 + 1 + 2 + 1);
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"files/IMG_1.png\">[VIDEO]</a>")));
    // The clash is resolved by adding (1) before the extension. The parentheses are
    // percent-encoded in the link, while the file on disk keeps them.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"files/IMG_1%281%29.png\">[VIDEO]</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"files/a%20b%26c%22.bin\">[ATTACHMENT]</a>")));
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("files/IMG_1(1).png"))).isFile());
}

}  // namespace
