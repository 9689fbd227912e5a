#include "ui/pagebase/LoadItunesBackupDlg.h"

#include "HostilePlists.h"
#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "ios/backup/BackupManifest.h"
#include "gui/Prompts.h"
#include "tools/ios/BackupFixture.h"

#include <QBrush>
#include <QCoreApplication>
#include <QHeaderView>
#include <QSize>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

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
        setFileDialogHandler(previousFiles);
        qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
    }
    QString root() const { return tmp.filePath(QStringLiteral("itunes")); }
    // A backup named name, dated day days after a fixed date, its folder
    // modified at secs seconds after another.
    QString backup(const QString& folder, const QString& name, int day, int secs) {
        BackupFixture fx;
        fx.device.name = name;
        fx.date = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).addDays(day);
        fx.write(folder);
        setModified(folder, secs);
        return folder;
    }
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
    EXPECT_EQ(names(dlg), (QStringList{"Newest", "SameDateModifiedEarlier", "Older", "SameDateModifiedLater"}));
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
    EXPECT_TRUE(names(dlg).isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Chooser, LoadNeedsASelectionAndTakesIt) {
    backup(root() + "/a", "One", 0, 10);
    backup(root() + "/b", "Two", 1, 20);
    LoadItunesBackupDlg dlg;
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
    answers = {other, other, notBackup, root() + "/a", ""};
    for (int i = 0; i < 5; ++i)
        dlg.btnAddOtherClicked("#");
    EXPECT_EQ(requests.value(0), QDir::home().absolutePath());
    EXPECT_EQ(names(dlg), (QStringList{"Added", "Listed"}));
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);  // already listed
    EXPECT_TRUE(boxes.shown[1].text.contains("load " + notBackup + " error. "));
    EXPECT_EQ(boxes.shown[2].icon, QMessageBox::Warning);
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
