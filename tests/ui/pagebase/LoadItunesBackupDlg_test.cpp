#include "ui/pagebase/LoadItunesBackupDlg.h"

#include "BackupChooserScript.h"
#include "HostilePlists.h"
#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/BackupSummaryReader.h"
#include "gui/Prompts.h"
#include "tests/ios/backup/BackupReadWatch.h"
#include "tools/ios/BackupFixture.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QSize>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <sys/time.h>

namespace {

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(root());
        qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", root().toUtf8());
        previousFiles = setFileDialogHandler([this](const FileRequest& request) {
            requests << request.dir;
            return FileAnswer{answers.isEmpty() ? QString() : answers.takeFirst(), {}};
        });
    }
    void TearDown() override {
        watch.letGo();
        settle();
        setFileDialogHandler(previousFiles);
        qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
    }
    QString root() const { return tmp.filePath(QStringLiteral("itunes")); }
    // A backup named name, dated day days after a fixed date, made (its
    // "Manifest.plist" and its folder modified) at secs seconds after another.
    QString backup(const QString& folder, const QString& name, int day, int secs) {
        BackupFixture fx;
        fx.device.name = name;
        fx.date = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).addDays(day);
        fx.write(folder);
        setModified(folder + "/Manifest.plist", secs);
        setModified(folder, secs);
        return folder;
    }
    // Every read asked for has ended and its answer arrived.
    static void settle() {
        EXPECT_TRUE(BackupSummaryReader::pool()->waitForDone(30000));
        QCoreApplication::processEvents();
    }
    static void waitListed(LoadItunesBackupDlg& dlg) { ASSERT_TRUE(chooserscript::waitListed(dlg)); }
    static void setModified(const QString& path, int secs) {
        const timeval times[2] = {{1500000000 + secs, 0}, {1500000000 + secs, 0}};
        utimes(QFile::encodeName(path).constData(), times);
    }
    static QTreeView* list(LoadItunesBackupDlg& dlg) { return dlg.findChild<QTreeView*>(QStringLiteral("listBackups")); }
    static QStringList names(LoadItunesBackupDlg& dlg) {
        QStringList out;
        const QAbstractItemModel* m = list(dlg)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString().section(QLatin1Char('-'), 0, 0);  // "<name>-<folder>"
        return out;
    }

    QTemporaryDir tmp;
    BackupReadWatch watch;
    MessageBoxRecorder boxes;
    FileDialogHandler previousFiles;
    QStringList answers;
    QStringList requests;
};

TEST_F(Chooser, ListsNewestFirstAndReportsUnreadableFolders) {
    backup(root() + "/a", "Older", 0, 10);
    backup(root() + "/b", "Newest", 5, 20);
    backup(root() + "/c", "SameDateModifiedLater", 0, 30);
    backup(root() + "/d", "SameDateModifiedEarlier", 0, 5);
    // Not listed, silently: one of the two index files is missing.
    backup(root() + "/e", "NoIndex", 9, 40);
    QFile::remove(root() + "/e/Manifest.mbdb");
    backup(root() + "/f", "NoPlist", 9, 40);
    QFile::remove(root() + "/f/Manifest.plist");
    // Listed folder whose summary cannot be read.
    backup(root() + "/g", "Broken", 9, 50);
    QFile::remove(root() + "/g/Manifest.plist");
    QDir().mkdir(root() + "/g/Manifest.plist");

    LoadItunesBackupDlg dlg;
    waitListed(dlg);
    EXPECT_EQ(names(dlg), (QStringList{"Newest", "SameDateModifiedEarlier", "Older", "SameDateModifiedLater"}));
    // Every summary was read, none on the GUI thread.
    QStringList read = watch.read();
    read.sort();
    EXPECT_EQ(read, (QStringList{root() + "/a/Manifest.plist", root() + "/b/Manifest.plist",
                                 root() + "/c/Manifest.plist", root() + "/d/Manifest.plist",
                                 root() + "/g/Manifest.plist"}));
    EXPECT_TRUE(watch.onGuiThread().isEmpty()) << watch.onGuiThread().join(' ').toStdString();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("load " + root() + "/g error. ")) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(list(dlg)->currentIndex().isValid());

    const QAbstractItemModel* m = list(dlg)->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Backup Date");
    EXPECT_EQ(m->index(0, 2).data().toString(), root() + "/b");
    EXPECT_EQ(m->index(0, 2).data(Qt::ToolTipRole).toString(), root() + "/b");
    EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(m->index(0, 1).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 250));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(m->index(1, 2).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
}

// Backups of one date keep the order in which they were made (the time of
// their "Manifest.plist", then their folder's path) from one opening to the
// next, whatever changes their folders meanwhile: a merge into a backup,
// also one that adds nothing, locks and rewrites files in its folder.
TEST_F(Chooser, KeepsOneOrderFromOneOpeningToTheNext) {
    // In the order made; "b" at the same time as "a".
    const std::pair<const char*, int> made[] = {{"e", 10}, {"d", 20}, {"a", 30}, {"b", 30}, {"c", 40}};
    QStringList order;
    for (const auto& [folder, secs] : made) {
        order << QStringLiteral("Made_") + folder;
        backup(root() + "/" + folder, order.last(), 0, secs);
    }
    for (const char* merged : {"e", "a"}) {
        LoadItunesBackupDlg dlg;
        waitListed(dlg);
        EXPECT_EQ(names(dlg), order) << merged;
        const QString lock = root() + "/" + merged + "/Manifest.mbdb.lock";
        testutil::writeFile(lock, {});
        QFile::remove(lock);
    }
}

// A failed read is reported while the others are read and listed behind its
// box, and the next failure's box comes after it, not over it.
TEST_F(Chooser, ReportsBrokenBackupsOneAtATimeWhileTheOthersAreListed) {
    for (const char* broken : {"a", "b"}) {
        const QString folder = backup(root() + "/" + broken, "Broken", 0, 10);
        QFile::remove(folder + "/Manifest.plist");
        QDir().mkdir(folder + "/Manifest.plist");
        // Oldest, so read first: held reads of the others take no slot of
        // theirs, however few reads run at once.
        setModified(folder + "/Manifest.plist", 10);
    }
    backup(root() + "/c", "Sound1", 1, 20);
    backup(root() + "/d", "Sound2", 2, 30);
    watch.hold();
    watch.letGo(root() + "/a/Manifest.plist");
    LoadItunesBackupDlg dlg;
    int open = 0;
    int nested = 0;
    QList<int> rowsBehindTheBox;
    boxes.onShown = [&](const ShownBox&) {
        nested += open++;
        if (boxes.shown.size() == 1) {  // the others are read while it is open
            watch.letGo();
            for (QDeadlineTimer limit(30000); dlg.listing() && !limit.hasExpired(); QThread::msleep(1))
                QCoreApplication::processEvents();
        }
        rowsBehindTheBox << list(dlg)->model()->rowCount();
        --open;
    };
    waitListed(dlg);
    EXPECT_EQ(names(dlg), (QStringList{"Sound2", "Sound1"}));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].text.contains("load " + root() + "/a error. "));
    EXPECT_TRUE(boxes.shown[1].text.contains("load " + root() + "/b error. "));
    EXPECT_EQ(rowsBehindTheBox, (QList<int>{2, 2}));
    EXPECT_EQ(nested, 0);
}

// Closing the dialog while summaries are still being read returns at once;
// the reads end on their own and their answers go nowhere.
TEST_F(Chooser, ClosingWaitsForNoRead) {
    backup(root() + "/a", "One", 0, 10);
    backup(root() + "/b", "Two", 1, 20);
    watch.hold();
    {
        LoadItunesBackupDlg dlg;
        ASSERT_TRUE(watch.waitHeld(1));
        EXPECT_TRUE(dlg.listing());
        EXPECT_TRUE(names(dlg).isEmpty());
        dlg.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        EXPECT_EQ(dlg.result(), 0);
    }
    EXPECT_FALSE(watch.held().isEmpty());
    watch.letGo();
    settle();
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// However the dialog is closed, reads that end afterwards reach no one, also
// while its caller keeps it (through the password and the file list of the
// backup chosen): no error box, no row.
struct CloseCase {
    const char* name;
    int result;
    void (*close)(LoadItunesBackupDlg& dlg);
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosedChooser : public Chooser, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosedChooser, ListsAndReportsNothingMore) {
    backup(root() + "/a", "Listed", 0, 10);
    const QString broken = backup(root() + "/b", "Broken", 1, 20);
    QFile::remove(broken + "/Manifest.plist");
    QDir().mkdir(broken + "/Manifest.plist");
    setModified(broken + "/Manifest.plist", 20);
    answers = {backup(tmp.filePath("elsewhere"), "ByHand", 2, 0)};
    watch.hold();
    watch.letGo(root() + "/a/Manifest.plist");
    LoadItunesBackupDlg dlg;
    dlg.show();
    // "a" listed, "b" read and held; the one added by hand held or queued.
    ASSERT_TRUE(testutil::waitUntil([&] {
        QCoreApplication::processEvents();
        return names(dlg) == QStringList{"Listed"} && !watch.held().isEmpty();
    }));
    dlg.btnAddOtherClicked("#");
    list(dlg)->setCurrentIndex(list(dlg)->model()->index(0, 0));
    GetParam().close(dlg);
    EXPECT_EQ(dlg.result(), GetParam().result);
    watch.letGo();
    settle();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.toStdString();
    EXPECT_EQ(names(dlg), QStringList{"Listed"});
}

INSTANTIATE_TEST_SUITE_P(
    Closings, ClosedChooser,
    ::testing::Values(CloseCase{"Load", 1, [](LoadItunesBackupDlg& dlg) { dlg.btnLoadClicked(); }},
                      CloseCase{"Cancel", 0,
                                [](LoadItunesBackupDlg& dlg) {
                                    dlg.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                                }},
                      CloseCase{"Window", 0, [](LoadItunesBackupDlg& dlg) { dlg.close(); }}),
    [](const auto& i) { return std::string(i.param.name); });

// Quitting while reads run ends without a crash: no read touches the
// application object, which ~QCoreApplication takes away before it waits for
// the pool. In a process of its own, which quits for real.
TEST_F(Chooser, QuittingWhileReadsRunEndsCleanly) {
    for (const char* folder : {"a", "b", "c"})
        backup(root() + "/" + folder, "Backup", 0, 10);
    QProcess child;
    child.start(QStringLiteral(QV_CHOOSER_QUIT_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(testutil::kPatienceMs));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "held");
}

// The chooser paints while its summaries are read, however few threads Qt's
// global pool has: the raster engine paints a big area in pieces there and
// waits for them, so a read held there would hold the GUI thread.
TEST_F(Chooser, PaintsWhileReadsAreHeld) {
    backup(root() + "/a", "One", 0, 10);
    QThreadPool& global = *QThreadPool::globalInstance();
    const int threads = global.maxThreadCount();
    global.setMaxThreadCount(1);
    watch.hold();
    // Lets the read go should a paint wait for it, so that a failure ends.
    std::promise<void> painted;
    std::thread unblock([this, done = painted.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
            watch.letGo();
    });
    LoadItunesBackupDlg dlg;
    dlg.show();
    const bool held = watch.waitHeld(1);
    dlg.repaint();
    const QStringList stillHeld = watch.held();
    painted.set_value();
    unblock.join();
    global.setMaxThreadCount(threads);
    EXPECT_TRUE(held);
    EXPECT_EQ(stillHeld, QStringList{root() + "/a/Manifest.plist"}) << "a paint waited for the read";
}

// Rows arrive in the order their reads end; the list comes out the same:
// by date, then by rank, one added by hand below those of its date.
TEST(ItemModelLoadBk, PlacesARowByDateThenRankWhateverTheOrderOfArrival) {
    QTemporaryDir tmp;
    const auto backup = [&](const QString& name, int day) {
        BackupFixture fx;
        fx.device.name = name;
        fx.date = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).addDays(day);
        fx.write(tmp.filePath(name));
        auto manifest = QSharedPointer<BackupManifest>::create(tmp.filePath(name));
        manifest->readManifestPlist();
        return manifest;
    };
    QList<std::pair<QSharedPointer<BackupManifest>, int>> rows{
        {backup("Older", 0), 3}, {backup("Made0", 1), 0}, {backup("Made1", 1), 1}, {backup("Made2", 1), 2}};
    const QSharedPointer<BackupManifest> byHand = backup("ByHand", 1);
    for (int arrival = 0; arrival < 2; ++arrival) {
        ItemModelLoadBk model;
        for (const auto& [manifest, rank] : std::as_const(rows))
            model.addBackup(manifest, rank);
        model.addBackup(byHand);
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r)
            names << model.index(r, 0).data().toString().section(QLatin1Char('-'), 0, 0);
        EXPECT_EQ(names, (QStringList{"Made0", "Made1", "Made2", "ByHand", "Older"})) << arrival;
        std::reverse(rows.begin(), rows.end());
    }
}

// Lists that crashed, exhausted or froze earlier readers, as one backup's
// summary beside a sound backup: a refused summary is reported and its backup
// left out; one that is no property list lists its backup without a name.
class HostileChooser : public Chooser, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileChooser, ReportsARefusedSummaryAndListsTheOthers) {
    const HostileCase& c = GetParam();
    backup(root() + "/a", "Sound", 0, 10);
    backup(root() + "/b", "Hostile", 1, 20);
    testutil::writeFile(root() + "/b/Manifest.plist", c.bytes());

    LoadItunesBackupDlg dlg;
    waitListed(dlg);
    if (c.refused == PlistBound::Within) {
        QStringList listed = names(dlg);
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"", "Sound"}));
        EXPECT_TRUE(boxes.shown.isEmpty());
        return;
    }
    EXPECT_EQ(names(dlg), QStringList{"Sound"});
    ASSERT_EQ(boxes.shown.size(), 1);
    const QString folder = root() + "/b";
    EXPECT_TRUE(boxes.shown[0].text.contains("load " + folder + " error. " + folder + "/Manifest.plist: " +
                                             plistBoundText(c.refused)))
        << boxes.shown[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileChooser, ::testing::ValuesIn(hostileCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Chooser, EmptyOrMissingRootListsNothing) {
    QDir(root()).removeRecursively();
    LoadItunesBackupDlg dlg;
    waitListed(dlg);
    EXPECT_TRUE(names(dlg).isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Chooser, LoadNeedsASelectionAndTakesIt) {
    backup(root() + "/a", "One", 0, 10);
    backup(root() + "/b", "Two", 1, 20);
    LoadItunesBackupDlg dlg;
    waitListed(dlg);
    dlg.btnLoadClicked();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.chosenBackup().isNull());

    QTreeView* view = list(dlg);
    const QModelIndex second = view->model()->index(1, 1);
    view->setCurrentIndex(second);
    emit view->doubleClicked(second);  // double-click loads like the button
    EXPECT_EQ(dlg.result(), 1);
    ASSERT_FALSE(dlg.chosenBackup().isNull());
    EXPECT_TRUE(dlg.chosenBackup()->displayName().startsWith("One"));
    EXPECT_EQ(dlg.chosenBackup()->root()->children.size(), 0);  // the file list is not loaded
}

TEST_F(Chooser, AddsAFolderByHandOnce) {
    backup(root() + "/a", "Listed", 0, 10);
    const QString other = backup(tmp.filePath("elsewhere/copy"), "Added", 3, 0);
    const QString notBackup = tmp.filePath("plain");
    QDir().mkpath(notBackup);
    LoadItunesBackupDlg dlg;
    waitListed(dlg);
    // Read on workers; the second of the same folder is refused once the
    // first is listed, whichever ends first.
    answers = {other, other, notBackup, root() + "/a", ""};
    for (int i = 0; i < 5; ++i)
        dlg.btnAddOtherClicked("#");
    settle();
    EXPECT_TRUE(watch.onGuiThread().isEmpty());
    EXPECT_EQ(requests.value(0), QDir::home().absolutePath());
    EXPECT_EQ(names(dlg), (QStringList{"Added", "Listed"}));
    ASSERT_EQ(boxes.shown.size(), 3);
    QStringList errors;
    for (const ShownBox& box : std::as_const(boxes.shown))
        if (box.icon != QMessageBox::Warning)  // already listed: "a", and "copy" the second time
            errors << box.text;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("load " + notBackup + " error. "));
    // The added row is current, so Load takes it at once.
    dlg.btnLoadClicked();
    EXPECT_EQ(dlg.chosenBackup()->folder().absolutePath(), other);
}

TEST_F(Chooser, ColumnsKeepTheirSharesOfTheWidth) {
    LoadItunesBackupDlg dlg;
    dlg.show();
    dlg.resize(480, 300);
    QCoreApplication::processEvents();
    const QTreeView* view = list(dlg);
    EXPECT_EQ(view->columnWidth(0), 160);
    EXPECT_EQ(view->columnWidth(1), 100);
    EXPECT_EQ(view->columnWidth(2), 140);
}

}  // namespace
