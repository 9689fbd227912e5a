// The conversation page renderer, without any view: paging, date lines,
// sender names, attachment kinds, and hostile texts, names and paths.
#include "ui/messages/BubblePage.h"

#include "MsgFixture.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Seconds since 2001 of 3 March 2013, 15:07:00 UTC (the tests run with TZ=UTC).
constexpr int kDate = 384016020;

// Two handles, a one-person chat with ann and a group chat with ann and bob. add numbers rowid and
// sourceRowid from 1 in the order messages are added, so anchor "sms_N" is the N-th message added.
struct Fixture {
    msgfixture::Builder b;
    _MsgHandle* ann = b.handle(QStringLiteral("+15550001"));
    _MsgHandle* bob = b.handle(QStringLiteral("+15550002"));
    _MsgChat* single = b.chat(QStringLiteral("c1"), {ann});
    _MsgChat* group = b.chat(QStringLiteral("c2"), {ann, bob});
    qint64 nextRow = 1;

    // Without a chat the message goes to the one-person chat. The sender handle is always ann;
    // fromMe marks it as sent by the owner.
    _MsgMessage* add(int date, const QString& text, _MsgChat* chat = nullptr, bool fromMe = false) {
        _MsgMessage* m = b.message(chat ? chat : single, ann, date, text, fromMe);
        m->rowid = m->sourceRowid = nextRow++;
        return m;
    }
    // Adds count messages step seconds apart, starting at kDate, and returns every message the
    // builder holds.
    QList<_MsgMessage*> many(int count, int step = 1) {
        for (int i = 0; i < count; ++i)
            add(kDate + i * step, QStringLiteral("m%1").arg(i));
        return b.all();
    }
};

// Parses html as XML; returns the error text, or "" when it is well formed.
// Collects the names of elements and of attributes on the way.
QString parse(const QString& html, QStringList* elements = nullptr, QStringList* attributes = nullptr) {
    // Each attribute is collected as "name=value"; the error text comes only after the reader has
    // reached the end.
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (elements)
                *elements << xml.name().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (attributes)
                    *attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
        }
    }
    return xml.hasError() ? xml.errorString() : QString();
}

// Fifty messages per page. 51 messages on page 2 give one anchor and only a previous link; 120 on
// page 3 give 20 anchors, the first being sms_101 = (3-1)*50+1. The trace value 1203 names that
// case.
TEST(BubblePage, PagesOfFiftyWithPageLinks) {
    struct Case {
        int messages;
        int page;
        bool previous;
        bool next;
        int anchors;
    };
    for (const Case& c : {Case{50, 1, false, false, 50}, Case{51, 1, false, true, 50}, Case{51, 2, true, false, 1},
                          Case{120, 2, true, true, 50}, Case{120, 3, true, false, 20}}) {
        Fixture f;
        const QList<_MsgMessage*> list = f.many(c.messages);
        const QString html = renderBubblePage(list, c.page, QString());
        SCOPED_TRACE(c.messages * 10 + c.page);
        EXPECT_EQ(html.contains(QLatin1String("<a href=\"/pre_page\">&lt;&lt;Previous Page</a>")), c.previous);
        EXPECT_EQ(html.contains(QLatin1String("<a href=\"/next_page\">&gt;&gt;Next Page</a>")), c.next);
        EXPECT_EQ(html.count(QLatin1String("<a name=\"sms_")), c.anchors);
        EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"sms_%1\"></a>").arg((c.page - 1) * 50 + 1)));
        EXPECT_TRUE(html.startsWith(QLatin1String("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"")));
        EXPECT_TRUE(html.endsWith(QLatin1String("<a name=\"end\"></a></body></html>")));
        EXPECT_EQ(parse(html), QString());
    }
    Fixture f;
    const QList<_MsgMessage*> list = f.many(51);
    // The page count rounds up: 51 messages give 2 pages. Page 0 and pages past the last render as
    // an empty string.
    EXPECT_EQ(bubblePageCount(0), 0);
    EXPECT_EQ(bubblePageCount(51), 2);
    EXPECT_EQ(renderBubblePage(list, 0, QString()), QString());
    EXPECT_EQ(renderBubblePage(list, 3, QString()), QString());
}

// A date line shows when a message is more than 60 s after the last date line, not after the
// previous message. In {0,30,61}, 61 is 61 s after the line at 0, giving 2 lines. In {0,30,60} it
// is only 60 s, giving 1 line. Times going backwards never add a line.
TEST(BubblePage, DateLinesAfterMoreThanAMinute) {
    struct Case {
        QList<int> offsets;  // seconds after kDate, in list order
        int dateLines;
    };
    for (const Case& c : {Case{{0, 60}, 1}, Case{{0, 61}, 2}, Case{{0, 30, 61}, 2}, Case{{0, 30, 60}, 1}, Case{{0, 61, 122}, 3},
                          // Newest first: only the first message of the page gets one.
                          Case{{300, 200, 100, 0}, 1}}) {
        Fixture f;
        for (int o : c.offsets)
            f.add(kDate + o, QStringLiteral("x"));
        const QString html = renderBubblePage(f.b.all(), 1, QString());
        EXPECT_EQ(html.count(QLatin1String("<div class=\"dt\">")), c.dateLines) << c.offsets.size();
    }
    Fixture f;
    f.add(kDate, QStringLiteral("x"));
    // Minutes with two digits.
    EXPECT_TRUE(renderBubblePage(f.b.all(), 1, QString()).contains(QLatin1String("<div class=\"dt\">03 Mar 2013 3:07 PM</div>")));
}

// The name is escaped and shown above both bubbles of the incoming group message (its text and its
// attachment). The owner's message is a bb2 bubble with no name, and the one-person chat shows
// none either, so 3 bb1 bubbles and 2 names.
TEST(BubblePage, SenderNamesOnlyOnIncomingGroupBubbles) {
    Fixture f;
    f.ann->_ct_name = QStringLiteral("Ann <Lee>");
    _MsgMessage* groupIn = f.add(kDate, QStringLiteral("hi"), f.group);
    f.b.attach(groupIn, QStringLiteral("~/a.mov"))->mime_type = QStringLiteral("video/quicktime");
    f.add(kDate + 1, QStringLiteral("mine"), f.group, true);
    f.add(kDate + 2, QStringLiteral("single"), f.single);
    const QString html = renderBubblePage(f.b.all(), 1, QString());
    // The text bubble and the attachment bubble of the group message, nothing else.
    EXPECT_EQ(html.count(QLatin1String("<div class=\"ct_left\">Ann &lt;Lee&gt;</div><div class=\"clear\"></div><div class=\"bb1\">")), 2);
    EXPECT_EQ(html.count(QLatin1String("class=\"ct_left\"")), 2);
    EXPECT_EQ(html.count(QLatin1String("<div class=\"bb2\">")), 1);
    EXPECT_EQ(html.count(QLatin1String("<div class=\"bb1\">")), 3);
}

// item_type 3 renders as a "sysif" system line reading "left the conversation.". The subject is
// shown escaped as "<Subject:Re>" before the body.
TEST(BubblePage, SystemMessagesSubjectsAndEmptyMessages) {
    Fixture f;
    _MsgMessage* event = f.add(kDate, QString(), f.group);
    event->item_type = 3;
    _MsgMessage* subject = f.add(kDate + 100, QStringLiteral("body"));
    subject->subject = QStringLiteral("Re");
    f.add(kDate + 200, QString());
    const QString html = renderBubblePage(f.b.all(), 1, QString());
    EXPECT_TRUE(html.contains(QLatin1String("<a name=\"sms_1\"></a><div class=\"sysif\">")));
    EXPECT_TRUE(html.contains(QLatin1String("left the conversation.<br/>")));
    // The system message has no date line: the first one belongs to the subject message.
    EXPECT_TRUE(html.contains(QLatin1String("<a name=\"sms_2\"></a><div class=\"dt\">")));
    EXPECT_TRUE(html.contains(QLatin1String("bottom_right\"></div>&lt;Subject:Re&gt;<br/>body</div>")));
    // A message without text and attachments still shows an empty bubble.
    EXPECT_TRUE(html.contains(QLatin1String("bottom_right\"></div></div><div class=\"clear\"></div><a name=\"end\">")));
}

// root is the file-relay folder inside the temporary dir; attachments are judged against it.
class BubbleAttachments : public ::testing::Test {
protected:
    void SetUp() override {
        root = QDir(dir.path()).filePath(QStringLiteral("file-relay"));
        QDir().mkpath(root);
    }
    QString file(const QString& name, const QByteArray& bytes, const QString& folder = QString()) {
        const QString path = QDir(folder.isEmpty() ? root : folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString picture(const QString& name, const QString& folder = QString()) {
        // A 300x200 red PNG, so a thumbnail scaled to at most 120 pixels ends up 120 wide.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = QDir(folder.isEmpty() ? root : folder).filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // The content of the page's only attachment bubble.
    QString content(const QString& mime, const QString& path) {
        Fixture f;
        _MsgMessage* m = f.add(kDate, QString());
        _MsgAttachment* a = f.b.attach(m, QStringLiteral("~/x"), path);
        a->mime_type = mime;
        const QString html = renderBubblePage(f.b.all(), 1, root);
        const QString open = QStringLiteral("bottom_right\"></div>");
        const qsizetype start = html.indexOf(open);
        if (start < 0)
            return QStringLiteral("<no bubble>");
        return html.mid(start + open.size(), html.indexOf(QLatin1String("</div><div class=\"clear\">"), start) - start - open.size());
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(BubbleAttachments, EachKindAsThePhoneShowedIt) {
    const QString jpeg = picture(QStringLiteral("p.png"));
    const QString film = file(QStringLiteral("f.mov"), "x");
    const QString text = file(QStringLiteral("t.txt"), QByteArray("before\0after", 12));
    const QString other = file(QStringLiteral("d.pdf"), "x");
    const QString missing = QDir(root).filePath(QStringLiteral("gone.jpg"));
    const QString href = [](const QString& p) { return QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded); }(film);
    struct Case {
        QString mime;
        QString path;
        QString expected;  // "" = only check that it starts with expectedPrefix
        QString prefix;
    };
    const QList<Case> cases = {
        {QStringLiteral("VIDEO/quicktime"), film, QStringLiteral("<a href=\"%1\">[VIDEO]</a>").arg(href), {}},
        {QStringLiteral("audio/amr"), film, QStringLiteral("<a href=\"%1\">[AUDIO]</a>").arg(href), {}},
        {QStringLiteral("application/pdf"), other,
         QStringLiteral("<a href=\"%1\">[ATTACHMENT]</a>").arg(QUrl::fromLocalFile(other).toString(QUrl::FullyEncoded)), {}},
        {QStringLiteral("text/plain"), text, QStringLiteral("before"), {}},
        {QStringLiteral("text/plain"), missing, QStringLiteral("<no bubble>"), {}},
        {QStringLiteral("text/x-vCard"), missing,
         QStringLiteral("<a href=\"%1\">[VCARD]</a>").arg(QUrl::fromLocalFile(missing).toString(QUrl::FullyEncoded)), {}},
        {QStringLiteral("image/jpeg"), missing, {},
         QStringLiteral("<a href=\"%1\"><img src=\"bubble/empty_photo.jpg\" style=\"max-width:120px;max-height:120px\"")
             .arg(QUrl::fromLocalFile(missing).toString(QUrl::FullyEncoded))},
        {QStringLiteral("Image/PNG"), jpeg, {},
         QStringLiteral("<a href=\"%1\"><img src=\"file://").arg(QUrl::fromLocalFile(jpeg).toString(QUrl::FullyEncoded))},
    };
    for (const Case& c : cases) {
        const QString got = content(c.mime, c.path);
        if (!c.expected.isEmpty())
            EXPECT_EQ(got, c.expected) << c.mime.toStdString();
        else
            EXPECT_TRUE(got.startsWith(c.prefix)) << got.toStdString();
    }
    // The thumbnail shown is a picture of at most 120 pixels.
    const QString img = content(QStringLiteral("image/png"), jpeg);
    // Adding 5 skips past src=" to the start of the URL.
    const qsizetype s = img.indexOf(QLatin1String("src=\"")) + 5;
    const QImage thumb(QUrl(img.mid(s, img.indexOf(QLatin1Char('"'), s) - s)).toLocalFile());
    EXPECT_EQ(thumb.width(), 120);
}

// A picture outside root gets the placeholder. A symlink inside root that points outside, and a
// path whose ".." leads out of root, both give no bubble; attachmentFileInside returns an empty
// string for them.
TEST_F(BubbleAttachments, FilesOutsideTheFileRelayFolderCountAsMissing) {
    QTemporaryDir elsewhere;
    const QString outside = picture(QStringLiteral("secret.png"), elsewhere.path());
    const QString secretText = file(QStringLiteral("secret.txt"), "password", elsewhere.path());
    QFile::link(secretText, QDir(root).filePath(QStringLiteral("link.txt")));
    EXPECT_TRUE(content(QStringLiteral("image/png"), outside).contains(QLatin1String("bubble/empty_photo.jpg")));
    EXPECT_EQ(content(QStringLiteral("text/plain"), QDir(root).filePath(QStringLiteral("link.txt"))), QStringLiteral("<no bubble>"));
    EXPECT_EQ(content(QStringLiteral("text/plain"), QDir(root).filePath(QStringLiteral("../x/../") + QStringLiteral("secret.txt"))),
              QStringLiteral("<no bubble>"));
    EXPECT_EQ(attachmentFileInside(secretText, root), QString());
}

// The text, name, subject, group title and paths all contain markup and quotes. The page must
// still parse as XML, hold no script element and no on* attribute, and every file: href must
// decode back to the exact path.
TEST(BubblePage, HostileTextsNamesAndPathsStayText) {
    Fixture f;
    const QString evil = QStringLiteral("</div><script>alert(1)</script><img src=x onerror=alert(2)>\"'&");
    f.ann->_ct_name = evil;
    _MsgMessage* m = f.add(kDate, evil, f.group);
    m->subject = evil;
    for (const QString& mime : {QStringLiteral("image/png"), QStringLiteral("video/mp4"), QStringLiteral("text/x-vcard"),
                                QStringLiteral("x/y")})
        f.b.attach(m, QStringLiteral("~/a"), QStringLiteral("/tmp/a\"><script>b</script> #?%.png"))->mime_type = mime;
    _MsgMessage* event = f.add(kDate + 1, QString(), f.group);
    event->item_type = 2;
    event->group_title = evil;
    QStringList elements;
    QStringList attributes;
    const QString html = renderBubblePage(f.b.all(), 1, QStringLiteral("/tmp"));
    ASSERT_EQ(parse(html, &elements, &attributes), QString()) << html.toStdString();
    EXPECT_FALSE(elements.contains(QStringLiteral("script")));
    for (const QString& a : attributes) {
        EXPECT_FALSE(a.startsWith(QLatin1String("on"))) << a.toStdString();
        if (a.startsWith(QLatin1String("href=file:")))
            EXPECT_EQ(QUrl(a.mid(5)).toLocalFile(), QStringLiteral("/tmp/a\"><script>b</script> #?%.png"));
    }
}

}  // namespace
