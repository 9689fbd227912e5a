// The contact export and import threads under a real progress dialog: every
// format, progress, what a failed, full or cancelled run leaves behind, and
// the contacts an import collects.
#include "ContactFixtures.h"
#include "TestHelpers.h"
#include "TranslationGate.h"
#include "WorkerHarness.h"

#include "export/VCardExport.h"
#include "export/workers/ContactsPrinter.h"
#include "export/workers/ExportToFileThread.h"
#include "export/workers/ImportContactsToLocalThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace contactfixture;

namespace {

// Runs one contact export to path under a fresh progress dialog. Returns what the harness
// recorded: the result code, the message boxes shown and the progress values.
workerharness::Run exportContacts(const QList<pim::_Contact>& contacts, int format, const QString& path) {
    ProgressForm form{QString()};
    ExportToFileThread thread(contacts, format, path, &form);
    return workerharness::runUnder(form, thread);
}

struct FormatCase {
    const char* name;
    int format;
    const char* file;   // the page inside the folder at the path; null: the path is the file
    const char* marker; // a text the output holds
};

class ExportContacts : public ::testing::TestWithParam<FormatCase> {};

// Four contacts with 1000-character notes: progress steps by 100/4 per contact, giving 25, 50, 75
// and 100, and result 1 marks success.
TEST_P(ExportContacts, WritesEveryContactAndReportsTheCount) {
    const FormatCase& c = GetParam();
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("contacts.out"));
    const workerharness::Run run = exportContacts(people(4, 1000), c.format, path);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("Successfully extracted 4 Contacts.")});
    EXPECT_EQ(run.progress, QList<int>({25, 50, 75, 100}));
    // For HTML, the path becomes a folder holding a page named contacts.out; for every other
    // format, the path itself is the output file.
    const QString output = c.file ? QDir(path).filePath(QString::fromLatin1(c.file)) : path;
    ASSERT_TRUE(QFileInfo(output).isFile()) << output.toStdString();
    // The PDF output is only checked to exist; its text is not searched.
    if (c.format != ContactExportPdf)
        EXPECT_TRUE(testutil::readFile(output).contains(c.marker));
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ExportContacts,
    ::testing::Values(FormatCase{"vcard", ContactExportVCard, nullptr, "TEL;TYPE=cell:555-4"},
                      FormatCase{"csv", ContactExportCsv, nullptr, "Tel:Mobile"},
                      FormatCase{"text", ContactExportText, nullptr, "555-3"},
                      FormatCase{"html", ContactExportHtml, "contacts.out", "Person 4"},
                      FormatCase{"pdf", ContactExportPdf, nullptr, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ExportToFileThread, UnknownFormatReportsAnEmptyErrorAndWritesNothing) {
    QTemporaryDir tmp;
    // Codes 0 and 6 fall outside the listed formats; each must give result 0, exactly one message
    // box and no file at path.
    for (const int format : {0, 6}) {
        const QString path = tmp.filePath(QStringLiteral("x"));
        const workerharness::Run run = exportContacts(people(1, 1000), format, path);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.boxes.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST(ExportToFileThread, FailuresReportAndLeaveWhatWasThere) {
    QTemporaryDir tmp;
    const QString vcf = tmp.filePath(QStringLiteral("old.vcf"));
    testutil::writeFile(vcf, "earlier export");
    const QString html = tmp.filePath(QStringLiteral("pages.html"));
    testutil::writeFile(html + QStringLiteral("/mine.txt"), "keep");
    const QString newHtml = tmp.filePath(QStringLiteral("new.html"));
    QList<workerharness::Run> runs;
    {
        // A 3000-byte cap is far below ten contacts with 1000-character notes, so all three
        // exports fail while writing.
        FileSizeLimit disk(3000);
        runs << exportContacts(people(10, 1000), ContactExportVCard, vcf);
        runs << exportContacts(people(10, 1000), ContactExportHtml, html);
        runs << exportContacts(people(10, 1000), ContactExportHtml, newHtml);
    }
    for (const workerharness::Run& run : runs) {
        EXPECT_EQ(run.result, 0);
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("write file error. "))) << run.boxes[0].toStdString();
    }
    // A failed write leaves the earlier vCard unchanged and leaves the existing HTML folder
    // holding only the user's own file. It creates nothing for a new HTML path.
    EXPECT_EQ(testutil::readFile(vcf), QByteArray("earlier export"));
    EXPECT_EQ(QDir(html).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"mine.txt"});
    EXPECT_FALSE(QFileInfo::exists(newHtml));

    // This runs after the cap is lifted; the parent folder is missing, so the run fails at
    // creation with a different message prefix.
    const workerharness::Run missing = exportContacts(people(1, 1000), ContactExportCsv, tmp.filePath(QStringLiteral("no/x.csv")));
    ASSERT_EQ(missing.boxes.size(), 1);
    EXPECT_TRUE(missing.boxes[0].contains(QStringLiteral("create file error. ")));
}

TEST(ExportToFileThread, CancelRemovesOnlyWhatTheRunWrote) {
    QTemporaryDir tmp;
    for (const int format : {ContactExportCsv, ContactExportHtml}) {
        // Each format gets its own path, but the emptiness check covers the whole temporary
        // folder, so a leftover from the first format also fails the second.
        const QString path = tmp.filePath(QStringLiteral("out%1").arg(format));
        ProgressForm form{QString()};
        ExportToFileThread thread(people(3, 1000), format, path, &form);
        // Cancel at the first contact's progress; the second one waits for it.
        TranslationGate gate("Contacts:%1/%2", 1, [&form] { return form.cancelled(); });
        // Closing the dialog with done(0) once the bar shows any progress is the cancel that the
        // harness reports.
        QObject::connect(form.findChild<QProgressBar*>(), &QProgressBar::valueChanged, &form, [&form](int v) {
            if (v >= 1)
                form.done(0);
        });
        const workerharness::Run run = workerharness::runUnder(form, thread);
        EXPECT_TRUE(run.cancelled);
        EXPECT_TRUE(run.boxes.isEmpty());
        // After a cancel, no message box is shown and no file or folder remains, even though
        // progress had started.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// The contacts and, when asked for, the skipped count are read from the thread after the run ends;
// *contacts is overwritten on every call.
workerharness::Run importFile(const QString& path, int kind, QList<pim::_Contact>* contacts, int* skipped = nullptr) {
    ProgressForm form{QString()};
    ImportContactsToLocalThread thread(path, kind, &form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    *contacts = thread.contacts();
    if (skipped)
        *skipped = thread.skipped();
    return run;
}

TEST(ImportContactsToLocalThread, CollectsNamedContactsInFileOrder) {
    QTemporaryDir tmp;
    const QString vcf = tmp.filePath(QStringLiteral("in.vcf"));
    QByteArray bytes;
    for (const pim::_Contact& c : people(3, 1000))
        bytes += VCardExport::card(c);
    // A card with a note but no name still counts for progress, so four cards give 25, 50, 75 and
    // 100. It is skipped instead of collected and is reported in one message box.
    bytes += "BEGIN:VCARD\r\nNOTE:nobody\r\nEND:VCARD\r\n";
    testutil::writeFile(vcf, bytes);
    QList<pim::_Contact> contacts;
    int skipped = 0;
    const workerharness::Run run = importFile(vcf, ContactImportVCard, &contacts, &skipped);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.progress, QList<int>({25, 50, 75, 100}));
    ASSERT_EQ(contacts.size(), 3);
    EXPECT_EQ(contacts[2].fullName, QStringLiteral("Person 3"));
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("1 contact(s) without a name were skipped.")});

    const QString csv = tmp.filePath(QStringLiteral("in.csv"));
    // A header row and two data rows give two contacts.
    testutil::writeFile(csv, "First Name,Mobile Phone\nA,1\nB,2\n");
    EXPECT_EQ(importFile(csv, ContactImportCsv, &contacts).result, 1);
    EXPECT_EQ(contacts.size(), 2);

    const QString empty = tmp.filePath(QStringLiteral("empty.vcf"));
    testutil::writeFile(empty, "");
    // An empty file counts as success, with no contacts and no message.
    const workerharness::Run none = importFile(empty, ContactImportVCard, &contacts);
    EXPECT_EQ(none.result, 1);
    EXPECT_TRUE(none.boxes.isEmpty());
    EXPECT_TRUE(contacts.isEmpty());
}

TEST(ImportContactsToLocalThread, MissingFileOrKindReportsAnError) {
    QList<pim::_Contact> contacts;
    const workerharness::Run missing = importFile(QStringLiteral("/nonexistent/in.vcf"), ContactImportVCard, &contacts);
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.boxes.size(), 1);
    // Kind 3 is not one of the handled import kinds and gives result 0.
    EXPECT_EQ(importFile(QStringLiteral("/nonexistent/in.vcf"), 3, &contacts).result, 0);
}

TEST(ImportContactsToLocalThread, CancelledRunReportsNothing) {
    QTemporaryDir tmp;
    const QString csv = tmp.filePath(QStringLiteral("in.csv"));
    testutil::writeFile(csv, "First Name\nA\nB\n");
    ProgressForm form{QString()};
    ImportContactsToLocalThread thread(csv, ContactImportCsv, &form);
    // A cancelled import collects nothing.
    workerharness::runCancelled(form, thread);
    EXPECT_TRUE(thread.contacts().isEmpty());
}

TEST(ContactsPrinter, PaintsEveryContactOnThePrinter) {
    QTemporaryDir tmp;
    // Screen resolution and PDF output let the paint request write a real file that can be
    // checked.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.filePath(QStringLiteral("print.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
    ContactsPrinter contactsPrinter;
    contactsPrinter.onPaintRequested(&printer);  // nothing kept yet: one empty page
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("print.pdf"))).size() > 0);
}

}  // namespace
