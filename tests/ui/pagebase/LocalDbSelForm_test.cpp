/*
 * Drives LocalDbSelForm through its editable combo box and its buttons, with every folder it may
 * make under localDatabasesDir(). The fixture empties that folder before and after each case, so
 * folders() shows only what the form created. A name is typed and Confirm's pressed signal
 * emitted, then result() tells accepted (1) from refused (0), and MessageBoxRecorder holds any
 * warning. A table of typed names covers blanks, refused characters, bare dots and kept names, and
 * proposedNameFor is checked on its own.
 */
#include "ui/pagebase/LocalDbSelForm.h"

#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class LocalDbChooser : public ::testing::Test {
protected:
    // Removing the folder on both ends keeps folders made by one case out of the listings and
    // counts of the next.
    void SetUp() override { removeDirRecursively(localDatabasesDir().absolutePath()); }
    void TearDown() override { removeDirRecursively(localDatabasesDir().absolutePath()); }
    // Only subfolders count, hidden ones too, sorted by name; plain files such as loose.txt are
    // left out.
    QStringList folders() const { return localDatabasesDir().entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
    // Types name and presses Confirm; returns the dialog's result.
    int confirm(LocalDbSelForm& form, const QString& name) {
        form.cbLocalDbNames->setEditText(name);
        // result() is read right after the emit, so the form must have handled pressed before the
        // emit returns.
        emit form.btnOK->pressed();
        return form.result();
    }
    MessageBoxRecorder boxes;
};

TEST_F(LocalDbChooser, ListsFoldersByNameIgnoringCaseAfterAnEmptyItem) {
    for (const char* name : {"Work", "alpha", "beta"})
        localDatabasesDir().mkdir(QString::fromLatin1(name));
    // Work sorts after alpha and beta, so the order ignores case; the loose file must not be
    // offered.
    testutil::writeFile(localDatabasesDir().filePath(QStringLiteral("loose.txt")), "x");
    LocalDbSelForm form(nullptr, QStringLiteral("Acme X1-backup"));
    QStringList items;
    for (int i = 0; i < form.cbLocalDbNames->count(); ++i)
        items << form.cbLocalDbNames->itemText(i);
    // An empty first item precedes the folders, and the proposal given to the constructor shows as
    // edit text, not as an item.
    EXPECT_EQ(items, (QStringList{QString(), QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Work")}));
    EXPECT_EQ(form.cbLocalDbNames->currentText(), QStringLiteral("Acme X1-backup"));
    EXPECT_EQ(form.size(), QSize(423, 156));
}

TEST_F(LocalDbChooser, WithoutDatabasesOnlyTheEmptyItemAndTheProposal) {
    LocalDbSelForm form(nullptr, QStringLiteral("Phone-backup"));
    EXPECT_EQ(form.cbLocalDbNames->count(), 1);
    EXPECT_EQ(form.cbLocalDbNames->currentText(), QStringLiteral("Phone-backup"));
}

// typed goes into the combo; folder is the one folder the form must create, and warning is the
// source text of the box shown when folder is empty.
struct NameCase {
    const char* name;
    QString typed;
    QString folder;  // empty: refused
    QString warning;
};

class LocalDbChooserNames : public LocalDbChooser, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LocalDbChooserNames, ChecksTheName) {
    const NameCase& c = GetParam();
    LocalDbSelForm form;
    const int result = confirm(form, c.typed);
    if (c.folder.isEmpty()) {
        EXPECT_EQ(result, 0);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        // The expected text is translated in the LocalDbSelForm context, so the comparison holds
        // whichever translation is loaded.
        EXPECT_EQ(boxes.shown[0].text, QCoreApplication::translate("LocalDbSelForm", c.warning.toLatin1().constData()));
        EXPECT_TRUE(folders().isEmpty());
        // A refused name leaves dbDir unset: an empty path or equal to a default QDir.
        EXPECT_TRUE(form.dbDir.path().isEmpty() || form.dbDir == QDir());
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(boxes.shown.isEmpty());
        EXPECT_EQ(folders(), QStringList{c.folder});
        EXPECT_EQ(form.dbDir.absolutePath(), localDatabasesDir().absoluteFilePath(c.folder));
        EXPECT_TRUE(form.dbDir.exists());
    }
}

// Source texts of the two warnings: kEmpty for a blank name, kInvalid for a name with a refused
// character or made of one or two dots.
const QString kEmpty = QStringLiteral("IDS_PLEASE_SELECT_DATABASE_OR_INPUT_NEW_NAME");
const QString kInvalid = QStringLiteral("IDS_INVALID_LOCALDB_NAME");

// Blanks alone get kEmpty; ?, /, \, :, |, a tab, an escape character, and . or .. alone get
// kInvalid. Surrounding blanks are trimmed, while inner dots, three dots, hyphens and non-Latin
// letters are kept as typed.
INSTANTIATE_TEST_SUITE_P(
    Names, LocalDbChooserNames,
    ::testing::Values(NameCase{"empty", QString(), QString(), kEmpty},
                      NameCase{"blanksOnly", QStringLiteral("   "), QString(), kEmpty},
                      NameCase{"questionMark", QStringLiteral("a?b"), QString(), kInvalid},
                      NameCase{"slash", QStringLiteral("a/b"), QString(), kInvalid},
                      NameCase{"backslash", QStringLiteral("a\\b"), QString(), kInvalid},
                      NameCase{"driveColon", QStringLiteral("C:"), QString(), kInvalid},
                      NameCase{"bar", QStringLiteral("x|y"), QString(), kInvalid},
                      NameCase{"dot", QStringLiteral("."), QString(), kInvalid},
                      NameCase{"dotDot", QStringLiteral(".."), QString(), kInvalid},
                      NameCase{"tab", QStringLiteral("a\tb"), QString(), kInvalid},
                      NameCase{"escapeChar", QStringLiteral("a\x1b" "b"), QString(), kInvalid},
                      NameCase{"trimmed", QStringLiteral("  Office  "), QStringLiteral("Office"), QString()},
                      NameCase{"dotInside", QStringLiteral("my.db"), QStringLiteral("my.db"), QString()},
                      NameCase{"threeDots", QStringLiteral("..."), QStringLiteral("..."), QString()},
                      NameCase{"hyphen", QStringLiteral("a-b"), QStringLiteral("a-b"), QString()},
                      NameCase{"nonLatin", QStringLiteral("备份"), QStringLiteral("备份"), QString()}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(LocalDbChooser, AnExistingNameIsChosenAsItIs) {
    localDatabasesDir().mkdir(QStringLiteral("Home"));
    testutil::writeFile(localDatabasesDir().filePath(QStringLiteral("Home/notes.db")), "keep");
    LocalDbSelForm form;
    // Index 1 is Home, the only folder after the empty item; choosing it reuses the folder and
    // leaves notes.db in it untouched.
    form.cbLocalDbNames->setCurrentIndex(1);
    emit form.btnOK->pressed();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.dbDir.dirName(), QStringLiteral("Home"));
    EXPECT_EQ(testutil::readFile(form.dbDir.filePath(QStringLiteral("notes.db"))), QByteArray("keep"));
}

TEST_F(LocalDbChooser, CancelAndEscapeCreateNothing) {
    {
        LocalDbSelForm form(nullptr, QStringLiteral("New-backup"));
        // A zero timer posts the key or button press so it runs once exec() has started its event
        // loop; otherwise exec() would wait for input.
        QTimer::singleShot(0, &form, [&] { emit form.btnClose->pressed(); });
        EXPECT_EQ(form.exec(), 0);
    }
    {
        LocalDbSelForm form(nullptr, QStringLiteral("New-backup"));
        QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
        EXPECT_EQ(form.exec(), 0);
        EXPECT_TRUE(form.dbDir == QDir() || form.dbDir.path().isEmpty());
    }
    // Neither Close nor Escape makes a folder for the proposed name.
    EXPECT_TRUE(folders().isEmpty());
}

TEST(LocalDbChooserProposal, RemovesRefusedRunsAndAppendsBackup) {
    // A name with nothing refused only gets -backup appended.
    EXPECT_EQ(LocalDbSelForm::proposedNameFor(QStringLiteral("Acme X1")), QStringLiteral("Acme X1-backup"));
    // The quotes, the slash and the question mark are dropped, while the apostrophe and the space
    // stay.
    EXPECT_EQ(LocalDbSelForm::proposedNameFor(QStringLiteral("Bob's \"i/Phone\"?")), QStringLiteral("Bob's iPhone-backup"));
}

}  // namespace
