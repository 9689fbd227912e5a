// Note files: golden page, file names by the safe-name rule that never
// replace another file, scripts kept from running, and what a failure or a
// cancel leaves.
#include "ContactFixtures.h"
#include "ExportTestSupport.h"
#include "TestHelpers.h"
#include "WorkerHarness.h"

#include "export/workers/ExportNotesThread.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a note from source "device" with the given srcId and summary. Title and content default
// to "T" and a one-paragraph body.
_Note note(const char* srcId, const char* summary, const char* title = "T", const char* content = "<p>x</p>") {
    _Note n(QStringLiteral("device"), QString::fromUtf8(srcId));
    n.summary = QString::fromUtf8(summary);
    n.title = QString::fromUtf8(title);
    n.content = QString::fromUtf8(content);
    return n;
}

// Runs one notes export into folder under a fresh ProgressForm and returns what the harness
// gathered.
workerharness::Run exportNotes(const QList<_Note>& notes, const QString& folder) {
    ProgressForm form{QString()};
    ExportNotesThread thread(notes, folder, &form);
    return workerharness::runUnder(form, thread);
}

TEST(ExportNotesThread, FileNames) {
    // The name is srcId, a dash, the summary cut to 20 characters (25 letters keep
    // "abcdefghijklmnopqrst"), then .html, with '/' and ':' dropped. "../.." keeps only its four
    // dots, and an empty or newline-only srcId leaves "-.html".
    const struct {
        const char* srcId;
        const char* summary;
        const char* name;
    } cases[] = {{"12", "", "12-.html"},
                 {"12", "abcdefghijklmnopqrstuvwxy", "12-abcdefghijklmnopqrst.html"},
                 {"12", "a/b:c", "12-abc.html"},
                 {"../..", "x", "....-x.html"},
                 {"", "", "-.html"},
                 {"\n", "", "-.html"}};
    for (const auto& c : cases)
        EXPECT_EQ(noteFileName(note(c.srcId, c.summary)), QString::fromUtf8(c.name)) << c.srcId << c.summary;
}

TEST(ExportNotesThread, PagesKeepTheNoteButNotItsScripts) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("notes/out"));
    const QList<_Note> notes = {
        note("7", "Shopping: milk", "<Shopping & more>",
             "<p>milk</p>\n<script>alert(1)</script><img src=\"x\" onerror=\"alert(2)\"/>"),
        note("7", "Shopping: milk"), note("8", "third")};
    const workerharness::Run run = exportNotes(notes, folder);
    // Progress for three notes goes 33, 66, 100, the whole percent of 1/3, 2/3 and 3/3.
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("Successfully extracted 3 Notes.")});
    EXPECT_EQ(run.progress, QList<int>({33, 66, 100}));
    // The two notes with the same name give "7-Shopping milk.html" and "7-Shopping milk(1).html".
    // In name order the (1) file comes first because '(' sorts before '.'.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"7-Shopping milk(1).html", "7-Shopping milk.html", "8-third.html"}));
    const QString first = QDir(folder).filePath(QStringLiteral("7-Shopping milk.html"));
    const QByteArray page = testutil::readFile(first);
    EXPECT_EQ(page, exporttest::golden(QStringLiteral("note.html"), page));

    // The parser prints the Content-Security-Policy meta tag's content and the text of the title
    // element, unescaped.
    const QString parsed = QString::fromUtf8(contactfixture::runPython(
        "import sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    title = False\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        a = dict(attrs)\n"
        "        if tag == 'meta' and a.get('http-equiv') == 'Content-Security-Policy': print('CSP', a['content'])\n"
        "        self.title = tag == 'title'\n"
        "    def handle_data(self, data):\n"
        "        if self.title: print('TITLE', data)\n"
        "        self.title = False\n"
        "P().feed(open(sys.argv[1], encoding='utf-8').read())\n",
        {first}));
    // The page's policy must forbid every script, whatever the note's content holds.
    EXPECT_TRUE(parsed.contains(QStringLiteral("CSP script-src 'none';"))) << parsed.toStdString();
    // The title's angle brackets and ampersand come back as text, so they were escaped in the
    // page.
    EXPECT_TRUE(parsed.contains(QStringLiteral("TITLE <Shopping & more>\n")));
}

TEST(ExportNotesThread, FailureAndCancelRemoveWhatTheRunWrote) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("had"));
    testutil::writeFile(folder + QStringLiteral("/mine.html"), "keep");
    workerharness::Run failed;
    {
        // The second note does not fit the disk.
        contactfixture::FileSizeLimit limit(4000);
        // The first note fits under the 4000-byte limit; the second one's 5000-byte body does not.
        failed = exportNotes({note("1", "a"), note("2", "b", "T", QByteArray(5000, 'x').constData())}, folder);
    }
    EXPECT_EQ(failed.result, 0);
    ASSERT_EQ(failed.boxes.size(), 1);
    EXPECT_TRUE(failed.boxes[0].contains(QStringLiteral("write file error. File too large"))) << failed.boxes[0].toStdString();
    // Only the user's file remains: the first note's page, already written, is removed as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"mine.html"}));

    const QString fresh = tmp.filePath(QStringLiteral("fresh"));
    ProgressForm form{QString()};
    // A cancelled run into a folder that did not exist must not leave that folder behind.
    ExportNotesThread thread({note("1", "a")}, fresh, &form);
    workerharness::runCancelled(form, thread);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

}  // namespace
