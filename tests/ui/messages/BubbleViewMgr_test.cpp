// The conversation view's paging, anchors and link handling on a recording
// surface: page links, opening, saving and missing files.
#include "ui/messages/BubbleViewMgr.h"

#include "ContactTestSupport.h"
#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "MsgFixture.h"
#include "platform/UrlOpener.h"
#include "gui/Prompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The English catalogue environment is registered globally before any test runs, so the box texts
// compared below are matched as English strings.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

// Installs itself as the URL opener for its own lifetime and records each URL instead of opening
// it; returning true reports every open as successful, and the destructor clears the hook so later
// tests never reach a destroyed recorder.
class OpenRecorder : public UrlOpener {
public:
    OpenRecorder() { setUrlOpener(this); }
    ~OpenRecorder() override { setUrlOpener(nullptr); }
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

class BubbleView : public ::testing::Test {
protected:
    void SetUp() override {
        // The attachment root is a "file-relay" folder inside the temporary directory; it is
        // created before the view is given it, and every file written by write() lands there.
        root = QDir(dir.path()).filePath(QStringLiteral("file-relay"));
        QDir().mkpath(root);
        view.setView(&surface);
        view.setAttachmentRoot(root);
    }
    // Message i gets id 1000+i and rowid 100+i, and anchors are built from the rowid: the row at
    // position 50 has rowid 150, so its anchor is "sms_150".
    void show(int count) {
        for (int i = 0; i < count; ++i) {
            _MsgMessage* m = b.message(nullptr, nullptr, 1000 + i, QStringLiteral("m%1").arg(i));
            m->rowid = 100 + i;
        }
        view.showBubble(b.all());
    }
    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion cannot return from a function
    // that returns a value; a failed open is reported and the test goes on.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(root).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString root;
    msgfixture::Builder b;
    FakeSurface surface;
    BubbleViewMgr view;
};

// 120 rows make 3 pages. The scroll cases below place position 49 on page 1 and 50 on page 2, so
// positions 0-49, 50-99 and 100-119 fill pages 1, 2 and 3. The "start" scroll waits for
// finishLoad, and an empty list resets both counters to 0 and renders an empty page.
TEST_F(BubbleView, ShowingAListOpensItsFirstPageAtTheStart) {
    show(120);
    EXPECT_EQ(view.pageCount(), 3);
    EXPECT_EQ(view.currentPage(), 1);
    ASSERT_EQ(surface.pages.size(), 1);
    EXPECT_TRUE(surface.base.isLocalFile());
    EXPECT_TRUE(QFile::exists(surface.base.toLocalFile() + QStringLiteral("bubble/style.css")));
    surface.finishLoad();
    EXPECT_EQ(surface.scrolls, QStringList{QStringLiteral("start")});

    view.showBubble({});
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(surface.pages.last(), QString());
}

TEST_F(BubbleView, ScrollToPosTurnsToThePageOfTheRow) {
    struct Case {
        int position;
        int renders;      // new pages rendered
        int page;
        QString anchor;   // pending afterwards
        QStringList scrolls;  // immediate scrolls
    };
    // Position 50 lies on page 2, so one page is rendered and its anchor stays pending until the
    // load finishes. Positions 10 and 49 are on the shown page, so they scroll at once and also
    // leave the anchor pending. Position 120 is past the end and -1 is before the start; both keep
    // page 1 at "start" without rendering or scrolling.
    for (const Case& c : {Case{50, 1, 2, QStringLiteral("sms_150"), {}},
                          Case{10, 0, 1, QStringLiteral("sms_110"), {QStringLiteral("sms_110")}},
                          Case{49, 0, 1, QStringLiteral("sms_149"), {QStringLiteral("sms_149")}},
                          Case{120, 0, 1, QStringLiteral("start"), {}}, Case{-1, 0, 1, QStringLiteral("start"), {}}}) {
        surface.pages.clear();
        surface.scrolls.clear();
        // Emptying the view first makes every case start from page 1. The builder keeps its
        // messages, so show() builds them only on the first pass and later passes reshow the same
        // list.
        view.showBubble({});
        if (b.all().isEmpty())
            show(120);
        else
            view.showBubble(b.all());
        // Clears the render from the reshow, so only pages rendered by scrollToPos are counted.
        surface.pages.clear();
        view.scrollToPos(c.position);
        SCOPED_TRACE(c.position);
        EXPECT_EQ(surface.pages.size(), c.renders);
        EXPECT_EQ(view.currentPage(), c.page);
        EXPECT_EQ(view.pendingAnchor(), c.anchor);
        EXPECT_EQ(surface.scrolls, c.scrolls);
    }
    // The scroll follows the load of the new page.
    view.scrollToPos(50);
    surface.scrolls.clear();
    surface.finishLoad();
    EXPECT_EQ(surface.scrolls, QStringList{QStringLiteral("sms_150")});
}

// next_page opens the following page at "start", and pre_page opens the previous page at "end".
// Page 2 begins with rowid 150. A pre_page click on page 1 or nextPage on page 3 renders nothing,
// so only lastPage adds a render. An https link is not a page link and renders nothing.
TEST_F(BubbleView, PageLinksTurnPagesAndKeepTheirEnds) {
    show(120);
    surface.click(QUrl(QStringLiteral("file:///next_page")));
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(view.pendingAnchor(), QStringLiteral("start"));
    EXPECT_TRUE(surface.pages.last().contains(QLatin1String("sms_150")));
    surface.click(QUrl(QStringLiteral("file:///pre_page")));
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(view.pendingAnchor(), QStringLiteral("end"));
    const qsizetype renders = surface.pages.size();
    surface.click(QUrl(QStringLiteral("file:///pre_page")));  // already first
    view.lastPage();
    view.nextPage();  // already last
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_EQ(surface.pages.size(), renders + 1);
    surface.click(QUrl(QStringLiteral("https://example.invalid/next")));
    EXPECT_EQ(surface.pages.size(), renders + 1);
}

TEST_F(BubbleView, PicturesAndFilmsOpenAnyOtherFileIsSaved) {
    OpenRecorder opener;
    MessageBoxRecorder boxes;
    QList<FileRequest> requests;
    QString answer;
    // The dialog handler is swapped for one that records each request and answers with `answer`;
    // an empty answer stands for a cancelled dialog. The previous handler is put back at the end.
    const FileDialogHandler previous = setFileDialogHandler([&](const FileRequest& r) {
        requests << r;
        return FileAnswer{answer, {}};
    });
    show(1);
    struct Case {
        QString name;
        bool opens;
    };
    // Pictures and films open whatever the case of the extension: .jpg, .JPG and .mov. A near miss
    // (.jp), no extension and .pdf get a save dialog instead, proposed in the home folder under
    // the file's own name. A cancelled save shows no box.
    for (const Case& c : {Case{QStringLiteral("a.jpg"), true}, Case{QStringLiteral("b.JPG"), true},
                          Case{QStringLiteral("c.mov"), true}, Case{QStringLiteral("d.jp"), false},
                          Case{QStringLiteral("noext"), false}, Case{QStringLiteral("e.pdf"), false}}) {
        const QString path = write(c.name, "content of " + c.name.toUtf8());
        opener.opened.clear();
        requests.clear();
        answer.clear();  // cancelled
        surface.click(QUrl::fromLocalFile(path));
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0) << c.name.toStdString();
        EXPECT_EQ(requests.size(), c.opens ? 0 : 1) << c.name.toStdString();
        if (!c.opens) {
            EXPECT_EQ(requests.first().dir, QDir::home().filePath(c.name));
        }
    }
    EXPECT_TRUE(boxes.shown.isEmpty());

    // Saved whole, over an older file; then onto itself, which changes nothing.
    const QString source = write(QStringLiteral("doc.pdf"), "new content");
    QTemporaryDir out;
    answer = QDir(out.path()).filePath(QStringLiteral("copy.pdf"));
    QFile old(answer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old and longer content");
    old.close();
    surface.click(QUrl::fromLocalFile(source));
    QFile copy(answer);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("new content"));
    answer = source;
    surface.click(QUrl::fromLocalFile(source));
    QFile self(source);
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    EXPECT_EQ(self.readAll(), QByteArray("new content"));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Attachment saved successfully."));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Attachment saved successfully."));

    // A target that cannot be written: the error box.
    answer = QDir(out.path()).filePath(QStringLiteral("no/such/folder/x.pdf"));
    surface.click(QUrl::fromLocalFile(source));
    EXPECT_EQ(boxes.shown.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.shown.last().text.contains(QLatin1String("Failed to save attachment.")));
    setFileDialogHandler(previous);
}

TEST_F(BubbleView, MissingAndOutsideFilesAreNotFound) {
    OpenRecorder opener;
    MessageBoxRecorder boxes;
    show(1);
    QTemporaryDir elsewhere;
    // The name holds HTML characters, and the warning text is expected to carry them escaped. This
    // file exists, but it lies outside the attachment root.
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("<b>x&amp;.jpg"));
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A missing file inside the root and an existing file outside it both give the same Warning,
    // and neither reaches the opener.
    for (const QString& path : {QDir(root).filePath(QStringLiteral("<i>gone</i>.jpg")), outside}) {
        surface.click(QUrl::fromLocalFile(path));
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.last().icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown.last().text, QStringLiteral("can not find %1.").arg(path.toHtmlEscaped()));
    }
    EXPECT_TRUE(opener.opened.isEmpty());
}

}  // namespace
