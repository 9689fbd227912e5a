/*
 * Tests ExportBKFileThread, which copies chosen nodes of a loaded backup manifest into a target
 * folder and reports progress to a ProgressForm. exportNodes turns on the showing of every report,
 * runs the thread to its end, and only then installs a Recorder and delivers the queued reports.
 * Each report's effect on the status label, progress bar and text label is therefore captured in
 * order. Message boxes go to a temporary handler that records their text and answers Ok. The
 * ExportThread fixture writes a BackupFixture into one temporary folder, loads it, and exports
 * into another.
 */
#include "ios/backup/workers/ExportBKFileThread.h"

#include "ios/backup/BackupManifest.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"
#include "TranslationGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString kHome = QStringLiteral("HomeDomain");

// What the dialog showed after each report, in order; taken from the labels
// just before the next queued report reaches the dialog.
struct Shown {
    QString status;
    int percent;
    QString text;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << '(' << s.status.toStdString() << ", " << s.percent << ", " << s.text.toStdString() << ')';
}

class Recorder : public QObject {
public:
    explicit Recorder(ProgressForm& form) : form_(form) { form.installEventFilter(this); }
    QList<Shown> shown;
    Shown now() const {
        return {form_.findChild<QLabel*>(QStringLiteral("lbStatus"))->text(), form_.findChild<QProgressBar*>()->value(),
                form_.findChild<QLabel*>(QStringLiteral("lbProgress"))->text()};
    }
    // Returns false so the report still reaches the dialog. Because a snapshot is taken before
    // each report, the first entry is the form before any report, and the result of the final
    // report is never recorded.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall)
            shown << now();
        return false;
    }
private:
    ProgressForm& form_;
};

struct ExportRun {
    QList<Shown> shown;  // after each report but the last
    qint64 copied = 0;
    bool succeeded = false;
    QStringList boxes;
};

// Runs the thread to its end, then lets the dialog take its reports one by one.
ExportRun exportNodes(const BackupManifest& m, const QList<const BackupTreeNode*>& nodes, const QString& target,
                const std::function<void(ProgressForm&)>& whileRunning = {}) {
    ExportRun run;
    const MessageBoxHandler previous = setMessageBoxHandler(
        [&run](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            run.boxes << text;
            return int(QMessageBox::Ok);
        });
    ProgressForm form(QStringLiteral("title"));
    ExportBKFileThread thread(&m, nodes, QDir(target), &form);
    // Turned on so each report is delivered on its own; the previous setting is restored once the
    // reports are in.
    const bool everyBefore = setEveryProgressReportShown(true);
    thread.start();
    if (whileRunning)
        whileRunning(form);
    // The recorder is installed only after the thread has ended; the reports posted meanwhile are
    // then delivered to the form in one pass.
    thread.wait();
    Recorder recorder(form);
    // Connected before delivery, so the report that closes the form is caught; a result of 1
    // counts as success.
    QObject::connect(&form, &QDialog::finished, &form, [&run](int r) { run.succeeded = r == 1; });
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    setEveryProgressReportShown(everyBefore);
    run.shown = recorder.shown;
    run.copied = thread.copied();
    // Restored so that later tests see the handler that was in place before.
    setMessageBoxHandler(previous);
    return run;
}

// Linear search of the direct children by exact name; returns nullptr when no child matches.
const BackupTreeNode* child(const BackupTreeNode* parent, const QString& name) {
    for (const BackupTreeNode* c : parent->children)
        if (c->name == name)
            return c;
    return nullptr;
}

class ExportThread : public ::testing::Test {
protected:
    // The fixture files must be written before the manifest plist is read and the manifest loaded.
    void load() {
        fx.write(dir.path());
        m.readManifestPlist();
        m.load();
    }
    QTemporaryDir dir, out;
    BackupFixture fx;
    // Declared after dir, so dir's path already exists when m is constructed, following member
    // order.
    BackupManifest m{dir.path()};
};

TEST_F(ExportThread, ThreeFilesCountAndReportTheirProgress) {
    for (const char* name : {"a", "b", "c"})
        fx.addFile(kHome, QString::fromLatin1(name), name);
    load();
    const QList<const BackupTreeNode*> nodes(m.root()->children.cbegin(), m.root()->children.cend());
    const ExportRun r = exportNodes(m, nodes, out.path());
    EXPECT_TRUE(r.succeeded);
    EXPECT_TRUE(r.boxes.isEmpty());
    EXPECT_EQ(r.copied, 3);
    // One file report, then one block report per file.
    const QString copying = QStringLiteral("IDS_COPYING_FILE_%1");
    // The first entry is the untouched form. Each percent is files announced times 100 / 3 with
    // truncation: 1→33, 2→66, 3→100. The one-byte files round down to 0KB.
    const QList<Shown> expected = {
        {QStringLiteral("title"), 0, QString()},
        {copying.arg("a"), 33, QStringLiteral("Files:0/3")}, {copying.arg("a"), 33, QStringLiteral("0KB / 0KB")},
        {copying.arg("b"), 66, QStringLiteral("Files:1/3")}, {copying.arg("b"), 66, QStringLiteral("0KB / 0KB")},
        {copying.arg("c"), 100, QStringLiteral("Files:2/3")}, {copying.arg("c"), 100, QStringLiteral("0KB / 0KB")}};
    EXPECT_EQ(r.shown, expected);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(testutil::readFile(out.filePath(QString::fromLatin1(name))), QByteArray(name));
}

TEST_F(ExportThread, FolderWithFilesAndAnEmptySubFolder) {
    fx.addFolder(kHome, QStringLiteral("Voice:mail"));
    fx.addFile(kHome, QStringLiteral("Voice:mail/1.amr"), "one");
    fx.addFile(kHome, QStringLiteral("Voice:mail/a:b?.amr"), "two");
    fx.addFolder(kHome, QStringLiteral("Voice:mail/empty"));
    fx.addFile(kHome, QStringLiteral("Voice:mail/gone.amr"), "listed, not stored");
    load();
    // Removes the stored content of gone.amr, so the manifest lists it but nothing is on disk.
    QFile::remove(dir.filePath(hashedFileName(kHome, QStringLiteral("Voice:mail/gone.amr"))));
    const ExportRun r = exportNodes(m, {child(m.root(), QStringLiteral("Voice:mail"))}, out.path());
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.shown.last().text, QStringLiteral("Files:2/3"));  // the missing file counts as processed
    const QDir folder(out.filePath(QStringLiteral("Voice:mail")));  // a folder keeps its name
    EXPECT_TRUE(folder.exists(QStringLiteral("empty")));
    EXPECT_EQ(testutil::readFile(folder.filePath(QStringLiteral("1.amr"))), QByteArray("one"));
    // Colon and question mark are dropped from a file name: "a:b?.amr" becomes "ab.amr".
    EXPECT_EQ(testutil::readFile(folder.filePath(QStringLiteral("ab.amr"))), QByteArray("two"));  // a file does not
}

TEST_F(ExportThread, BlockReportsInKilobytes) {
    fx.addFile(kHome, QStringLiteral("big"), QByteArray(20000, 'x'));
    load();
    const ExportRun r = exportNodes(m, {m.root()->children.first()}, out.path());
    QStringList texts;
    for (const Shown& s : r.shown)
        texts << s.text;
    // mid(2) skips the starting state and the file report. For 20000 bytes the reports show 8192,
    // then 16384, then all 20000; 20000 / 1024 = 19.5, which truncates to 19KB.
    EXPECT_EQ(texts.mid(2), (QStringList{QStringLiteral("8KB / 19KB"), QStringLiteral("16KB / 19KB"), QStringLiteral("19KB / 19KB")}));
}

TEST_F(ExportThread, NamesThatWouldLeaveTheTargetFailTheExport) {
    fx.addFolder(kHome, QStringLiteral("a/.."));
    fx.addFile(kHome, QStringLiteral("a/../x"), "x");
    fx.addFile(kHome, QStringLiteral(":"), "nothing left of the name");
    fx.addFolder(kHome, QStringLiteral("<b>"));
    load();
    QTemporaryDir elsewhere;
    // Plants "<b>" in the target as a link to elsewhere, so exporting the "<b>" folder would write
    // through it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), out.filePath(QStringLiteral("<b>"))));
    ASSERT_EQ(m.root()->children.size(), 3);
    for (const BackupTreeNode* node : m.root()->children) {
        // Each node is exported on its own, and each must fail with exactly one box.
        const ExportRun r = exportNodes(m, {node}, out.path());
        EXPECT_FALSE(r.succeeded);
        ASSERT_EQ(r.boxes.size(), 1);
        EXPECT_FALSE(r.boxes.first().contains(QStringLiteral("<b>")));  // escaped for the rich-text box
    }
    // The target ends up holding only the planted link, and nothing was written through it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("<b>")});
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(ExportThread, FailedCopyEndsTheExportWithItsError) {
    fx.setPassword(QStringLiteral("pw"));
    fx.addFile(kHome, QStringLiteral("a"), "a");
    fx.addFile(kHome, QStringLiteral("b"), "b");
    // Because the backup is never unlocked, decrypting the first file fails. The export stops
    // there, so neither file is copied and the box names the first node's hashed name.
    load();  // never unlocked
    const QList<const BackupTreeNode*> nodes(m.root()->children.cbegin(), m.root()->children.cend());
    const ExportRun r = exportNodes(m, nodes, out.path());
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.copied, 0);
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_TRUE(r.boxes.first().contains(QStringLiteral("cannot decrypt ") + nodes.first()->record.hashedName()));
}

TEST_F(ExportThread, CancelDuringTheSecondFileFinishesItAndStops) {
    const QByteArray big(200000, 'b');  // more than a pipe holds: the worker waits for the reader
    fx.addFile(kHome, QStringLiteral("a"), "a");
    fx.addFile(kHome, QStringLiteral("b"), big);
    fx.addFile(kHome, QStringLiteral("c"), "c");
    load();
    // The worker is held where it announces the second file, until Cancel.
    std::atomic<ProgressForm*> running = nullptr;
    // Holds that announcement until the predicate holds, which is once running points at the form
    // and the form is cancelled.
    TranslationGate gate("IDS_COPYING_FILE_%1", 1, [&running] { return running && running.load()->cancelled(); });
    const QList<const BackupTreeNode*> nodes(m.root()->children.cbegin(), m.root()->children.cend());
    const ExportRun r = exportNodes(m, nodes, out.path(), [&](ProgressForm& form) {
        // seen() reaching 2 means the worker has reached the second announcement. Only then is
        // running set, so the gate opens after done(0).
        ASSERT_TRUE(testutil::waitUntil([&gate] { return gate.seen() == 2; }));
        running = &form;
        form.done(0);  // Cancel
    });
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.boxes.isEmpty());
    // The second file is finished even though Cancel came first, and the third is never started.
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("b"))), big);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("c"))));
}

}  // namespace
