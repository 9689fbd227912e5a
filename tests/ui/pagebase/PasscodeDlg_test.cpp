#include "ui/pagebase/PasscodeDlg.h"

#include "ios/backup/BackupManifest.h"
#include "gui/MessageBoxes.h"
#include "tools/ios/BackupFixture.h"

#include "TestHelpers.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One step a user takes in the open dialog: type a text, then press a button.
struct Step {
    QString typed;
    const char* button;  // "btnOK" or "btnCancel"
};

struct Outcome {
    int result = -1;
    QStringList boxes;     // warning texts, in order
    QStringList fieldAfter; // the field's text after each step
};

Outcome runDialog(BackupManifest& manifest, const QList<Step>& steps) {
    Outcome out;
    const MessageBoxHandler previous = setMessageBoxHandler(
        [&out](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
            EXPECT_EQ(icon, QMessageBox::Warning);
            out.boxes << text;
            return int(QMessageBox::Ok);
        });
    PasscodeDlg dlg(&manifest);
    auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("txtPasscode"));
    QTimer::singleShot(0, &dlg, [&] {
        for (const Step& s : steps) {
            if (!dlg.isVisible())
                break;
            field->setText(s.typed);
            emit dlg.findChild<QPushButton*>(QLatin1String(s.button))->pressed();
            out.fieldAfter << field->text();
        }
        if (dlg.isVisible())  // the steps did not end it
            dlg.done(-1);
    });
    out.result = dlg.exec();
    setMessageBoxHandler(previous);
    return out;
}

class PasscodeDialog : public ::testing::Test {
protected:
    void open(const QString& password) {
        BackupFixture fx;
        fx.setPassword(password, 2);
        fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("a"), "secret data");
        fx.write(dir.path());
        m.readManifestPlist();
    }
    static QString tr(const char* key) { return QCoreApplication::translate("PasscodeDlg", key); }
    QTemporaryDir dir;
    BackupManifest m{dir.path()};
};

TEST_F(PasscodeDialog, EmptyThenWrongThenRightPassword) {
    open(QStringLiteral("right"));
    const Outcome o = runDialog(m, {{QString(), "btnOK"}, {QStringLiteral("wrong"), "btnOK"}, {QStringLiteral("right"), "btnOK"}});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.boxes, (QStringList{tr("IDS_PWD_IS_NULL"), tr("IDS_INVALID_PASSWORD")}));
    EXPECT_EQ(o.fieldAfter, (QStringList{QString(), QString(), QString()}));  // never left in the field
    m.load();
    QTemporaryDir out;
    m.extractFile(m.root()->children.first(), out.filePath(QStringLiteral("a")));
    EXPECT_EQ(testutil::readFile(out.filePath(QStringLiteral("a"))), QByteArray("secret data"));
}

TEST_F(PasscodeDialog, SpacesArePartOfThePassword) {
    open(QStringLiteral("  "));
    EXPECT_EQ(runDialog(m, {{QStringLiteral(" "), "btnOK"}, {QStringLiteral("  "), "btnOK"}}).result, 1);
}

TEST_F(PasscodeDialog, CancelGivesUpWhateverWasTyped) {
    open(QStringLiteral("right"));
    const Outcome o = runDialog(m, {{QStringLiteral("wrong"), "btnOK"}, {QStringLiteral("right"), "btnCancel"}});
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.boxes, QStringList{tr("IDS_INVALID_PASSWORD")});
}

TEST_F(PasscodeDialog, FramelessFormAsDesigned) {
    open(QStringLiteral("x"));
    PasscodeDlg dlg(&m);
    EXPECT_EQ(dlg.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint), Qt::Dialog | Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.size(), QSize(338, 147));
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("txtPasscode"))->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dlg.styleSheet().isEmpty());
    dlg.show();
    if (const QString grab = qEnvironmentVariable("QV_GRAB_DIR"); !grab.isEmpty())  // to look at the dialog
        dlg.grab().save(grab + QStringLiteral("/PasscodeDlg.png"));
}

}  // namespace
