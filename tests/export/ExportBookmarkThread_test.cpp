// The bookmark file: golden file, every address and folder as Python's
// html.parser reads them, sibling order, progress, and a cancel.
#include "ContactFixtures.h"
#include "ExportTestSupport.h"
#include "TestHelpers.h"
#include "WorkerHarness.h"

#include "core/Bookmark.h"
#include "export/workers/ExportBookmarkThread.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Roots: "Search" (order 0), the folder "Work & Play" (order 1) holding
// "b" (2), "<a>" (1), "a" (2) and an empty folder, and a script address (order 3).
struct Tree {
    std::unique_ptr<_Bookmark> search{new _Bookmark(nullptr, 0, QStringLiteral("Search"),
                                                    QStringLiteral("https://example.com/?q=a%20b&x=1"), 0, {})};
    std::unique_ptr<_Bookmark> folder{new _Bookmark(nullptr, 1, QStringLiteral("Work & Play"), {}, 1, {})};
    std::unique_ptr<_Bookmark> script{
        new _Bookmark(nullptr, 0, QStringLiteral("Evil"), QStringLiteral("javascript:alert(1)"), 3, {})};
    // Children are inserted as b, <a>, a and Empty, with orders 2, 1, 2 and 0, so the export must
    // reorder them.
    Tree() {
        auto add = [&](quint8 type, const char* title, const char* url, int order) {
            folder->children << new _Bookmark(folder.get(), type, QString::fromUtf8(title), QString::fromUtf8(url), order, {});
        };
        add(0, "b", "http://b.example/", 2);
        add(0, "<a>", "ftp://a.example/\"x\"", 1);
        add(0, "a", "file:///tmp/a.html", 2);
        add(1, "Empty", "", 0);
    }
    // The roots are handed over in reverse of their order values (3, 1, 0). The expected output
    // order Search, Work & Play, Evil therefore shows sorting by order, not by position in the
    // list.
    QList<_Bookmark*> roots() const { return {script.get(), folder.get(), search.get()}; }
};

workerharness::Run exportBookmarks(const QList<_Bookmark*>& list, const QString& path) {
    ProgressForm form{QString()};
    ExportBookmarkThread thread(list, path, &form);
    return workerharness::runUnder(form, thread);
}

TEST(ExportBookmarkThread, MatchesGoldenAndParsesWithEveryAddressAndFolder) {
    Tree tree;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("bookmarks.html"));
    const workerharness::Run run = exportBookmarks(tree.roots(), path);
    // Five entries are counted: Search, b, <a>, a and the script address. The two folders are not
    // counted, hence progress in steps of 100/5 = 20.
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("Successfully extracted 5 Bookmarks.")});
    EXPECT_EQ(run.progress, QList<int>({20, 40, 60, 80, 100}));
    const QByteArray bytes = testutil::readFile(path);
    EXPECT_EQ(bytes, exporttest::golden(QStringLiteral("bookmarks.html"), bytes));
    // Every newline is part of a CRLF pair.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));

    // With convert_charrefs, the parser decodes character references. Printing the raw titles and
    // addresses therefore checks that "&", "<a>" and the quoted ftp address were written in a form
    // a standard parser reads back unchanged, and not as tags.
    const QString parsed = QString::fromUtf8(contactfixture::runPython(
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'a': print('LINK', dict(attrs)['href'])\n"
        "    def handle_data(self, data):\n"
        "        if data.strip(): print('TEXT', data.strip())\n"
        "P(convert_charrefs=True).feed(open(sys.argv[1], encoding='utf-8').read())\n",
        {path}));
    // Inside the folder, Empty (order 0) comes first, then <a> (1), then a before b at the shared
    // order 2, the reverse of how they were inserted. The script address gets no LINK and appears
    // only as text after its title.
    EXPECT_EQ(parsed, QStringLiteral("TEXT Bookmarks\n"
                                     "LINK https://example.com/?q=a%20b&x=1\nTEXT Search\n"
                                     "TEXT Work & Play\n"
                                     "TEXT Empty\n"
                                     "LINK ftp://a.example/\"x\"\nTEXT <a>\n"
                                     "LINK file:///tmp/a.html\nTEXT a\n"
                                     "LINK http://b.example/\nTEXT b\n"
                                     "TEXT Evil javascript:alert(1)\n"));
}

TEST(ExportBookmarkThread, EmptyListAndCancel) {
    QTemporaryDir tmp;
    const QString empty = tmp.filePath(QStringLiteral("empty.html"));
    EXPECT_EQ(exportBookmarks({}, empty).boxes, QStringList{QStringLiteral("Successfully extracted 0 Bookmarks.")});
    // An empty list still writes the header and an empty DL element, with CRLF line ends.
    const QByteArray headAndTail("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                                 "<TITLE>Bookmarks</TITLE>\r\n<DL>\r\n</DL>\r\n");
    EXPECT_EQ(testutil::readFile(empty), headAndTail);

    Tree tree;
    ProgressForm form{QString()};
    ExportBookmarkThread thread(tree.roots(), empty, &form);
    // Cancelling over an existing file leaves it as it was, and cancelling over a new path creates
    // no file.
    workerharness::runCancelled(form, thread);
    EXPECT_EQ(testutil::readFile(empty), headAndTail);  // the earlier file stays as it was
    const QString fresh = tmp.filePath(QStringLiteral("fresh.html"));
    ProgressForm form2{QString()};
    ExportBookmarkThread thread2(tree.roots(), fresh, &form2);
    workerharness::runCancelled(form2, thread2);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

}  // namespace
