// The message export thread under a real progress dialog: order, one file per
// conversation, the assets of HTML pages, and what a failed, full or
// cancelled run leaves behind.
#include "ContactFixtures.h"
#include "ExportTestSupport.h"
#include "MessageFixture.h"
#include "TestHelpers.h"
#include "TranslationGate.h"
#include "WorkerHarness.h"

#include "export/workers/ExportMessagesThread.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// Runs one export of messages to path in the given format under a fresh ProgressForm. Returns what
// the harness gathered: result, message boxes, progress values and whether the run was cancelled.
workerharness::Run exportMessages(const QList<_MsgMessage*>& messages, const QString& path, int format) {
    ProgressForm form{QString()};
    ExportMessagesThread thread(messages, path, format, &form);
    return workerharness::runUnder(form, thread);
}

// Lists files and folders below folder as relative paths, each level sorted by name, with each
// folder followed at once by its own contents. For example, a folder pages holding mine.txt gives
// "pages", then "pages/mine.txt". NoDotAndDotDot keeps the recursion off . and ..
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        out << name;
        if (QFileInfo(dir.filePath(name)).isDir())
            for (const QString& sub : filesBelow(dir.filePath(name)))
                out << name + QLatin1Char('/') + sub;
    }
    return out;
}

TEST(ExportMessagesThread, CsvInMessageOrderWhateverTheListOrder) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("all.csv"));
    // fx.all() hands the messages over in the fixture's order, yet the CSV must match the stored
    // file byte for byte.
    const workerharness::Run run = exportMessages(fx.all(), path, MessageExportCsv);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("Successfully extracted 8 Messages.")});
    // The final progress value must be 100.
    EXPECT_EQ(run.progress.last(), 100);
    EXPECT_EQ(testutil::readFile(path), testutil::readFile(testutil::sourcePath(QStringLiteral("tests/export/data/messages.csv"))));
}

TEST(ExportMessagesThread, OneFilePerConversationWithTheAssetsOfThePages) {
    MessageFixture fx;
    // A slash and a colon in the group's display name must not reach the file name: "Ann/Lee:
    // work" becomes "AnnLee work".
    fx.chats[0].display_name = QStringLiteral("Ann/Lee: work");
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("out-pdf"));
    EXPECT_EQ(exportMessages(fx.all(), pdf, MessageExportPdf).result, 1);
    // PDF output is one file per conversation and nothing else. The other chat's file is named by
    // its identifier.
    EXPECT_EQ(filesBelow(pdf), QStringList({"AnnLee work.pdf", "chat123456789.pdf"}));
    // The few messages of that conversation fit on a single page.
    EXPECT_EQ(exporttest::pdfPages(QDir(pdf).filePath(QStringLiteral("chat123456789.pdf"))), 1);

    const QString html = tmp.filePath(QStringLiteral("out-html"));
    EXPECT_EQ(exportMessages(fx.all(), html, MessageExportHtml).result, 1);
    const QStringList files = filesBelow(html);
    // HTML output puts the shared assets beside the pages: emoji pictures, the stylesheet, bubble
    // pictures and the attachment copies under files/.
    for (const char* f : {"AnnLee work.html", "chat123456789.html", "emoji/1F600.png", "files/style.css",
                          "files/bb1_01.png", "files/bb2_09.png", "files/IMG_1.png", "files/Ann.vcf"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(f))) << f;
    // The copied stylesheet must end up writable.
    EXPECT_TRUE(QFileInfo(QDir(html).filePath(QStringLiteral("files/style.css"))).isWritable());

    // A second run into the same folder adds pages beside the first ones.
    EXPECT_EQ(exportMessages(fx.all(), html, MessageExportHtml).result, 1);
    // A clash with an existing page gets a (1) suffix instead of overwriting it.
    EXPECT_TRUE(QFileInfo::exists(QDir(html).filePath(QStringLiteral("chat123456789(1).html"))));
}

TEST(ExportMessagesThread, ConversationOrderKeepsEachConversationTogether) {
    MessageFixture fx;
    // A second chat of Ann's identifier in other letter case, newer than the group.
    _MsgChat& again = fx.chats.emplace_back(fx.chats[0]);
    again.chat_identifier = QStringLiteral("+447700900001").toUpper();
    _MsgMessage& late = fx.messages.emplace_back(fx.messages[0]);
    late.chat = &again;
    late.date = MessageFixture::kBase + 5000;
    // _last carries the chat's latest date, which here equals its one message's date, kBase +
    // 5000.
    again._last = late.date;
    // noChat has no chat and date 1, and it is put at the front of the list. Its place after
    // sorting therefore comes from the sort, not from list order.
    _MsgMessage noChat;
    noChat.date = 1;
    QList<_MsgMessage*> list = fx.all();
    list.prepend(&noChat);
    sortByConversation(list);
    QStringList order;
    for (const _MsgMessage* m : list)
        order << (m->chat ? m->chat->chat_identifier.toLower() : QStringLiteral("-"));
    // Expected order: the group's three messages, then the six messages of both +447700900001
    // chats as one block (identifiers compared in lower case), then the chatless message last
    // despite its date of 1.
    EXPECT_EQ(order, QStringList({"chat123456789", "chat123456789", "chat123456789", "+447700900001", "+447700900001",
                                  "+447700900001", "+447700900001", "+447700900001", "+447700900001", "-"}));
    // late is the last of the six at index 8, so messages keep date order inside a conversation.
    EXPECT_EQ(list[8], &late);
    // With no chat, and likewise with the display name "..", the file name falls back to
    // unknown-chat plus the given extension.
    EXPECT_EQ(conversationFileName(noChat, QStringLiteral(".pdf")), QStringLiteral("unknown-chat.pdf"));
    fx.chats[0].display_name = QStringLiteral("..");
    EXPECT_EQ(conversationFileName(fx.messages[0], QStringLiteral(".html")), QStringLiteral("unknown-chat.html"));
}

TEST(ExportMessagesThread, DatabaseFormatStoresEveryMessage) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("db"));
    EXPECT_EQ(exportMessages(fx.all(), folder, MessageExportDatabase).boxes,
              QStringList{QStringLiteral("Successfully extracted 8 Messages.")});
    // The database format writes a device-style tree under the folder. sqlite3 then counts the
    // message rows of its sms.db on its own.
    const QString db = QDir(folder).filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db"));
    EXPECT_EQ(exporttest::run(QStringLiteral("sqlite3"), {db, QStringLiteral("select count(*) from message")}),
              QByteArray("8\n"));
}

TEST(ExportMessagesThread, UnknownFormatFailsAndCreatesNothing) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("x"));
    // 7 is none of the MessageExport formats used here. The run must fail and leave nothing at
    // path.
    const workerharness::Run run = exportMessages(fx.all(), path, 7);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("not support export format.")));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ExportMessagesThread, FullDiskReportsAndLeavesWhatWasThere) {
    MessageFixture fx;
    // Each message carries 3000 bytes of text. Eight messages need at least 24000 bytes, far past
    // the 8000-byte limit below, so both runs must hit it.
    for (_MsgMessage& m : fx.messages)
        m.text = QString(3000, QLatin1Char('x'));
    QTemporaryDir tmp;
    const QString csv = tmp.filePath(QStringLiteral("m.csv"));
    // Earlier output sits at both targets: a CSV the failing run must not replace, and a folder
    // holding a user file.
    testutil::writeFile(csv, "earlier export");
    const QString html = tmp.filePath(QStringLiteral("pages"));
    testutil::writeFile(html + QStringLiteral("/mine.txt"), "keep");
    workerharness::Run csvRun;
    workerharness::Run htmlRun;
    {
        // The limit holds only inside this block, so the checks below read files without it.
        contactfixture::FileSizeLimit limit(8000);
        csvRun = exportMessages(fx.all(), csv, MessageExportCsv);
        htmlRun = exportMessages(fx.all(), html, MessageExportHtml);
    }
    for (const workerharness::Run* run : {&csvRun, &htmlRun}) {
        EXPECT_EQ(run->result, 0);
        ASSERT_EQ(run->boxes.size(), 1);
        EXPECT_TRUE(run->boxes[0].contains(QStringLiteral("write file error. "))) << run->boxes[0].toStdString();
    }
    // The earlier CSV keeps its bytes. The listing of the whole temporary folder shows that
    // neither run left a page, a partial file or an asset behind.
    EXPECT_EQ(testutil::readFile(csv), QByteArray("earlier export"));
    EXPECT_EQ(filesBelow(tmp.path()), QStringList({"m.csv", "pages", "pages/mine.txt"}));
}

// Ten conversations of one message each, the first one oldest.
QList<_MsgMessage*> tenConversations(MessageFixture& fx) {
    QList<_MsgMessage*> list;
    for (int i = 0; i < 10; ++i) {
        // Each chat is a copy of chats[0] with identifier +44700000i and _last = i, so _last runs
        // from 0 to 9. Each message is a copy of messages[0] moved into its chat.
        _MsgChat& c = fx.chats.emplace_back(fx.chats[0]);
        c.chat_identifier = QStringLiteral("+4470000%1").arg(i);
        c.display_name = c.chat_identifier;
        c._last = i;
        _MsgMessage& m = fx.messages.emplace_back(fx.messages[0]);
        m.chat = &c;
        list << &m;
    }
    return list;
}

TEST(ExportMessagesThread, HtmlPagesReachTheirNamesTogetherAtTheEnd) {
    // The run is held at the sixth message, when five pages are written,
    // and the folder is looked at there.
    MessageFixture fx;
    const QList<_MsgMessage*> list = tenConversations(fx);
    QTemporaryDir tmp;
    const QDir folder(tmp.filePath(QStringLiteral("pages")));
    QStringList pagesMidway, partsMidway;
    int held = 0;
    // The callback takes its folder snapshot only on its first call and returns true every time,
    // so the run goes on.
    TranslationGate gate("Messages: %1/%2", 5, [&] {
        if (++held == 1) {
            pagesMidway = folder.entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden);
            partsMidway = folder.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
        }
        return true;
    });
    const workerharness::Run run = exportMessages(list, folder.path(), MessageExportHtml);
    EXPECT_EQ(run.result, 1);
    // The gate counted ten progress texts, one per conversation, so the run finished.
    ASSERT_EQ(gate.seen(), 10);
    // Midway, no .html name exists yet while five .part files do: pages keep a .part name until
    // the end. QDir::Hidden is passed so a hidden .part file still counts.
    EXPECT_TRUE(pagesMidway.isEmpty()) << pagesMidway.join(u' ').toStdString();
    EXPECT_EQ(partsMidway.size(), 5) << partsMidway.join(u' ').toStdString();
    EXPECT_EQ(folder.entryList({QStringLiteral("*.html")}, QDir::Files).size(), 10);
    EXPECT_TRUE(folder.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ExportMessagesThread, CancelHalfwayRemovesWhatTheRunWrote) {
    // Ten conversations; Cancel is pressed at the fifth one's progress, and
    // the sixth waits for it, so the run is cut halfway whatever the timing.
    MessageFixture fx;
    const QList<_MsgMessage*> list = tenConversations(fx);
    QTemporaryDir tmp;
    // The same cut is made on a folder the run creates and on one that already holds a user file.
    // The first must vanish; the second must return to just that file.
    for (const bool existed : {false, true}) {
        const QString folder = tmp.filePath(existed ? QStringLiteral("had") : QStringLiteral("new"));
        if (existed)
            testutil::writeFile(folder + QStringLiteral("/files/mine.css"), "keep");
        ProgressForm form{QString()};
        ExportMessagesThread thread(list, folder, MessageExportHtml, &form);
        // While the form is not cancelled, the sixth conversation's progress text waits on this
        // callback.
        TranslationGate gate("Messages: %1/%2", 5, [&form] { return form.cancelled(); });
        // Cancel is simulated by closing the dialog with done(0) once the bar reaches 50, i.e. 5
        // of 10 conversations.
        QObject::connect(form.findChild<QProgressBar*>(), &QProgressBar::valueChanged, &form, [&form](int v) {
            if (v >= 50)
                form.done(0);
        });
        const workerharness::Run run = workerharness::runUnder(form, thread);
        EXPECT_TRUE(run.cancelled);
        // A cancelled run shows no message box, neither success nor error.
        EXPECT_TRUE(run.boxes.isEmpty());
        if (existed)
            EXPECT_EQ(filesBelow(folder), QStringList({"files", "files/mine.css"}));
        else
            EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

}  // namespace
