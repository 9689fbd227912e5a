#include "shell/CountrySelForm.h"

#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"

#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QStringList shown(const CountrySelForm& form) {
    QStringList texts;
    for (int i = 0; i < form.ltCountries->count(); ++i)
        texts << form.ltCountries->item(i)->text();
    return texts;
}

TEST(CountryChooser, FiltersByNameOrPrefixIgnoringCase) {
    MessageBoxRecorder boxes;
    CountrySelForm form;
    ASSERT_FALSE(form.loadFailed());
    const QStringList all = shown(form);
    ASSERT_GT(all.size(), 100);
    EXPECT_TRUE(boxes.shown.isEmpty());
    form.txtKW->setText(QStringLiteral("+93"));
    EXPECT_EQ(shown(form), QStringList{QStringLiteral("Afghanistan (+93)")});
    EXPECT_EQ(form.ltCountries->item(0)->data(Qt::UserRole).toString(), QStringLiteral("412"));
    form.txtKW->setText(QStringLiteral("afgh"));
    EXPECT_EQ(shown(form), QStringList{QStringLiteral("Afghanistan (+93)")});
    form.txtKW->clear();
    EXPECT_EQ(shown(form), all);
}

TEST(CountryChooser, NeedsAConfirmedChoice) {
    MessageBoxRecorder boxes;
    CountrySelForm form;
    form.txtKW->setText(QStringLiteral("Afghanistan"));
    QTimer::singleShot(0, &form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);  // does nothing
        emit form.btnOK->pressed();              // nothing chosen: warning
        form.ltCountries->setCurrentRow(0);
        boxes.answers = {QMessageBox::No, QMessageBox::Yes};
        emit form.btnOK->pressed();  // No: stays open
        EXPECT_TRUE(form.isVisible());
        emit form.btnOK->pressed();  // Yes
    });
    EXPECT_EQ(form.exec(), 1);
    EXPECT_EQ(form.selectedCountryCode, QStringLiteral("412"));
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("IDS_CANT_CONTINUE_WITHOUT_SEL_ONE_COUNTRY"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("IDS_CONFIRM_SEL_COUNTRY_Afghanistan (+93)"));
}

TEST(CountryChooser, CanBeClosedWhenTheLibraryFailsToLoad) {
    // A folder where the library file belongs makes the copy and the open fail.
    const QString db = appDataDir().filePath(QStringLiteral("countries.db"));
    const QByteArray saved = testutil::readFile(db);
    QFile::remove(db);
    QDir().mkpath(db + QStringLiteral("/blocker"));
    MessageBoxRecorder boxes;
    {
        CountrySelForm form;
        EXPECT_TRUE(form.loadFailed());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
        EXPECT_EQ(form.ltCountries->count(), 0);
        EXPECT_FALSE(form.btnCancel->isHidden());
        QTimer::singleShot(0, &form, [&] { emit form.btnCancel->pressed(); });
        EXPECT_EQ(form.exec(), 0);
        EXPECT_TRUE(form.selectedCountryCode.isEmpty());
    }
    removeDirRecursively(db);
    if (!saved.isEmpty())
        testutil::writeFile(db, saved);
}

}  // namespace
