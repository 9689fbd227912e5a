// Conversations on paper: the PDF writer read back through poppler (texts in
// order, page count, which side a bubble stands on), pages that overflow,
// and the print dialog's painting on a printer.
#include "ExportTestSupport.h"
#include "MessageFixture.h"
#include "TestHelpers.h"

#include "core/MsgOrder.h"
#include "export/ExportMessagesPdf.h"
#include "export/MessageBubblePainter.h"
#include "export/workers/MMSPrinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sorts the messages with the program's own ordering before writing, because callers such as
// MessageFixture::all() pass them out of date order. It then drives the writer through begin, one
// write per message and end, and returns the text extracted from the finished file.
QString writePdf(const QString& path, QList<_MsgMessage*> messages) {
    sortMessages(messages);
    ExportMessagesPdf w(path);
    w.begin();
    for (const _MsgMessage* m : messages)
        w.write(*m);
    w.end();
    return exporttest::pdfText(path);
}

// xMin of the first word equal to text on the page, from pdftotext -bbox.
double wordLeft(const QString& pdf, const QString& word) {
    // pdftotext -bbox prints an HTML page with one word element per word, carrying its xMin
    // coordinate. Only the first exact match counts, and -1 comes back when no word equals the
    // text.
    const QString html =
        QString::fromUtf8(exporttest::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    // The word is escaped so that characters such as parentheses or dots match literally inside
    // the pattern.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

TEST(ExportMessagesPdf, TextsInOrderOnOnePageReceivedLeftSentRight) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("c.pdf"));
    const QString text = writePdf(path, fx.all());
    EXPECT_EQ(exporttest::pdfPages(path), 1);
    // The photo message, whose text is only the object replacement character, adds no entry. The
    // group's member-added event reads as Added with the unnamed handle's number, and that number
    // also comes before the handle's two-line text.
    const QStringList inOrder = {QStringLiteral("Hello, it's \"Ann\""), QStringLiteral("<script>alert(1)</script>"),
                                 QStringLiteral("=HYPERLINK("), QStringLiteral("Card"),
                                 QStringLiteral("Added +447700900002"), QStringLiteral("+447700900002\nTwo\nlines [EMOJI]"),
                                 QStringLiteral("Fine")};
    qsizetype at = 0;
    // Each search starts just past the previous match, so a text that appears only before its
    // predecessor fails. A missed text leaves the start where it was, so the later checks still
    // run.
    for (const QString& t : inOrder) {
        const qsizetype found = text.indexOf(t, at);
        EXPECT_GE(found, 0) << t.toStdString() << " after " << at << " in\n" << text.toStdString();
        if (found >= 0)
            at = found + t.size();
    }
    // A4 at 72 points per inch is 595 wide: received text starts near the
    // left edge, the user's own ends near the right one.
    EXPECT_LT(wordLeft(path, QStringLiteral("Hello,")), 100);
    EXPECT_GT(wordLeft(path, QStringLiteral("Fine")), 400);
}

TEST(ExportMessagesPdf, TextTallerThanAPageContinuesOnTheNextPages) {
    MessageFixture fx;
    // The first message is replaced in place by 150 short lines, far more than one page holds, so
    // the writer must split a single bubble across pages.
    _MsgMessage& longOne = fx.messages[0];
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("line%1").arg(i);
    longOne.text = lines.join(QLatin1Char('\n'));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("long.pdf"));
    const QString text = writePdf(path, {&longOne, &fx.messages[1]});
    const int pages = exporttest::pdfPages(path);
    EXPECT_GE(pages, 3);
    qsizetype at = 0;
    for (const QString& l : lines) {
        // Word boundaries stop line1 from matching inside line10. The start moves only to the
        // match itself, which is enough because every line name differs.
        const qsizetype found = text.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(l)), at);
        ASSERT_GE(found, 0) << l.toStdString();
        at = found;
    }
    // The second message must come after the last of the long lines, so the split bubble ends
    // before the next bubble starts.
    EXPECT_GT(text.indexOf(QStringLiteral("<script>")), at);
    // Each page carries its number.
    for (int p = 2; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)%1\\n").arg(p)))) << p;
}

TEST(MessageBubblePainter, DateLineAfterMoreThanSixtySecondsOnly) {
    MessageFixture fx;
    QList<_MsgMessage*> list;
    // With offsets 0, 60 and 121, the second message is not more than sixty seconds after the
    // first, so it gets no date line. The third is 61 seconds after the second and gets one, so
    // each hour string appears exactly once.
    for (int offset : {0, 60, 121}) {
        // Appending to the fixture's deque keeps earlier elements in place, so the pointers
        // collected in list stay valid.
        _MsgMessage& m = fx.messages.emplace_back();
        m.chat = &fx.chats[0];
        m.date = MessageFixture::kBase + offset;
        m.text = QStringLiteral("at%1").arg(offset);
        list << &m;
    }
    QTemporaryDir tmp;
    const QString text = writePdf(tmp.filePath(QStringLiteral("d.pdf")), list);
    EXPECT_EQ(text.count(QStringLiteral("06 Jan 2020 10:40 AM")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("06 Jan 2020 10:42 AM")), 1);
}

TEST(MMSPrinter, PaintsEveryMessageOnAPdfPrinter) {
    MessageFixture fx;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("print.pdf"));
    // A printer with PDF output lets the paint handler be called directly, without the dialog, and
    // its output read back like the writer's.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    MMSPrinter mms;
    mms.setMessages(fx.all());
    mms.onPaintRequested(&printer);
    const QString text = exporttest::pdfText(path);
    EXPECT_LT(text.indexOf(QStringLiteral("Hello")), text.indexOf(QStringLiteral("Fine")));
    EXPECT_EQ(exporttest::pdfPages(path), 1);
}

TEST(MMSPrinter, PreviewOpensWithoutAnInstalledPrinter) {
    MessageFixture fx;
    MMSPrinter mms;
    QString title;
    int pages = 0;
    // The preview is modal: look at it once it has rendered (or the test has
    // waited long enough), then close it.
    QElapsedTimer since;
    since.start();
    QTimer look;
    // print() blocks in the modal dialog's event loop, so this 20 ms poll is what runs meanwhile.
    // It waits until the preview has pages or the patience time has passed, records the title and
    // page count, and closes the dialog, which lets print() return.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if ((!preview || preview->pageCount() == 0) && !since.hasExpired(testutil::kPatienceMs))
            return;
        title = dialog->windowTitle();
        pages = preview ? preview->pageCount() : 0;
        dialog->close();
    });
    look.start(20);
    mms.print(fx.all());
    EXPECT_EQ(title, QStringLiteral("Print Messages"));
    EXPECT_EQ(pages, 1);
}

}  // namespace
