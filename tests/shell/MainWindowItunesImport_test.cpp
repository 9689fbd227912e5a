// The main window's two imports of an iTunes backup, with every dialog
// answered as a user would: the chooser, the password, the local database
// name and the progress dialogs, which run for real.
#include "MainWindowFixture.h"

#include "ui/pagebase/PasscodeDlg.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "tests/ui/pagebase/BackupChooserScript.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "tests/ios/backup/workers/ItunesBackupFixture.h"
#include "TranslationGate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>

namespace {

class ItunesImport : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", tmp.path().toUtf8());
        previous = setDialogHandler([this](QDialog& dialog) {
            shown << dialog.metaObject()->className();
            if (auto* chooser = qobject_cast<LoadItunesBackupDlg*>(&dialog))
                return chooserscript::loadRow(*chooser);
            if (qobject_cast<PasscodeDlg*>(&dialog)) {
                dialog.findChild<QLineEdit*>()->setText(password);
                QMetaObject::invokeMethod(&dialog, "btnOKPressed");
                return dialog.result();
            }
            if (auto* names = qobject_cast<LocalDbSelForm*>(&dialog)) {
                proposed = names->cbLocalDbNames->currentText();
                names->cbLocalDbNames->setEditText(dbName);
                emit names->btnOK->pressed();
                return names->result();
            }
            if (auto* form = qobject_cast<ProgressForm*>(&dialog))
                titles << form->windowTitle();
            return dialog.exec();
        });
    }
    void TearDown() override {
        setDialogHandler(previous);
        qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT");
        MainWindowTest::TearDown();
    }
    LocalDbCounts countsOf(const QString& name) {
        Node* node = child(databases(), name);
        EXPECT_NE(node, nullptr);
        return node ? static_cast<_LocalDbItemNode*>(node)->counts : LocalDbCounts{};
    }

    QTemporaryDir tmp;
    DialogHandler previous;
    QString password;
    QString dbName = QStringLiteral("imported");
    QString proposed;
    QStringList shown;
    QStringList titles;
};

// messages, contacts, events, notes, bookmarks, calls, playlists
const LocalDbCounts kAll{6, 5, 2, 2, 4, 3, 0};

TEST_F(ItunesImport, EncryptedBackupIntoANewDatabaseThenAgainIntoTheSelectedOne) {
    password = QStringLiteral("secret");
    itunesbackup::write(tmp.filePath("backup"), {}, password);
    open();
    window->loadItunesBackup();
    // The password is checked and the file list read under dialogs of their own.
    EXPECT_EQ(shown, (QStringList{"LoadItunesBackupDlg", "PasscodeDlg", "ProgressForm", "ProgressForm", "LocalDbSelForm",
                                  "ProgressForm", "ProgressForm"}));
    EXPECT_TRUE(proposed.startsWith("Test iPhone"));
    EXPECT_TRUE(proposed.endsWith("-backup"));
    // Each says what it waits for (keys as they are: no catalogue loaded here).
    const QStringList steps{"IDS_CHECKING_BACKUP_PASSWORD", "Reading the backup's file list...",
                            "Copying the backup's messages...", "IMPORTING_ITUNES_BACKUP"};
    EXPECT_EQ(titles, steps);
    EXPECT_TRUE(boxes.shown.size() == 1 && boxes.shown[0].text.contains("IDS_IMPORT_ITUNES_BACKUP_SUC"));
    EXPECT_EQ(countsOf(dbName), kAll);

    // The same backup into the selected database adds nothing.
    select(child(databases(), dbName));
    shown.clear();
    titles.clear();
    window->loadItunesBackupToLocalDb();
    EXPECT_EQ(shown, (QStringList{"LoadItunesBackupDlg", "PasscodeDlg", "ProgressForm", "ProgressForm", "ProgressForm",
                                  "ProgressForm"}));
    EXPECT_EQ(titles, steps);
    EXPECT_EQ(countsOf(dbName), kAll);
}

TEST_F(ItunesImport, IntoTheSelectedDatabaseBringsMessagesAndStoreOnlyCalls) {
    itunesbackup::Counts n;
    n.callStore = true;
    n.oldCallDb = false;
    itunesbackup::write(tmp.filePath("backup"), n);
    localDatabasesDir().mkpath(QStringLiteral("mine"));
    open();
    window->loadItunesBackupToLocalDb();  // no local database selected: nothing happens
    EXPECT_TRUE(shown.isEmpty());
    select(child(databases(), "mine"));
    window->loadItunesBackupToLocalDb();
    EXPECT_EQ(countsOf("mine"), kAll);
}

TEST_F(ItunesImport, CancelledChoicesEndTheSlot) {
    itunesbackup::write(tmp.filePath("backup"), {}, QStringLiteral("secret"));
    open();
    password = QStringLiteral("wrong");  // the password dialog stays open: the user cancels it
    setDialogHandler([this](QDialog& dialog) {
        shown << dialog.metaObject()->className();
        if (auto* chooser = qobject_cast<LoadItunesBackupDlg*>(&dialog))
            return chooserscript::loadRow(*chooser);
        return 0;
    });
    window->loadItunesBackup();
    EXPECT_EQ(shown, (QStringList{"LoadItunesBackupDlg", "PasscodeDlg"}));
    EXPECT_EQ(child(databases(), dbName), nullptr);
}

// A cancel half way keeps the kinds already imported in the new folder: the
// tree shows that database with what it holds.
TEST_F(ItunesImport, ACancelledImportStillShowsItsDatabase) {
    itunesbackup::write(tmp.filePath("backup"), {});
    open();
    std::atomic<bool> cancelled = false;
    const TranslationGate gate("IDS_IMPORTING_ITUNES_BACKUP_CALENDARS", 0, [&cancelled] { return cancelled.load(); });
    const DialogHandler answers = setDialogHandler({});
    setDialogHandler([&](QDialog& dialog) {
        auto* form = qobject_cast<ProgressForm*>(&dialog);
        if (!form || form->windowTitle() != QStringLiteral("IMPORTING_ITUNES_BACKUP"))
            return answers(dialog);
        auto* poll = new QTimer(form);
        QObject::connect(poll, &QTimer::timeout, form, [&gate, &cancelled, form] {
            if (gate.seen() > 0 && !cancelled) {
                form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                cancelled = true;
            }
        });
        poll->start(10);
        return dialog.exec();
    });
    window->loadItunesBackup();
    ASSERT_TRUE(cancelled);
    // Messages and contacts came before the cancel; the rest was rolled back.
    EXPECT_EQ(countsOf(dbName), (LocalDbCounts{kAll[0], kAll[1], 0, 0, 0, 0, 0}));
}

}  // namespace
