#include "ui/pagebase/PasscodeDlg.h"

#include "ios/backup/BackupManifest.h"
#include "ios/device/PlistNode.h"
#include "gui/MessageBoxes.h"
#include "tools/ios/BackupFixture.h"

#include "PromptScript.h"
#include "TestHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// One step a user takes in the open dialog: type a text, then press a button.
struct Step {
    QString typed;
    const char* button;  // "btnOK" or "btnCancel"
};

struct Outcome {
    int result = -1;
    QStringList boxes;      // warning texts, in order
    QStringList errors;     // error texts, in order
    QStringList fieldAfter; // the field's text after each step
    QStringList checks;     // titles of the progress dialogs the attempts ran under
};

// Runs the dialog through steps; each attempt's progress dialog runs as it
// would, or is cancelled as soon as it shows when cancelChecks is set.
Outcome runDialog(BackupManifest& manifest, const QList<Step>& steps, bool cancelChecks = false) {
    Outcome out;
    const MessageBoxHandler previous = setMessageBoxHandler(
        [&out](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
            EXPECT_TRUE(icon == QMessageBox::Warning || icon == QMessageBox::Critical);
            (icon == QMessageBox::Warning ? out.boxes : out.errors) << text;
            return int(QMessageBox::Ok);
        });
    PromptScript prompts;
    prompts.answer("ProgressForm", [&](QDialog& d) {
        out.checks << d.findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
        if (cancelChecks)
            QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
        return d.exec();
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
    // A backup under password; rounds, when given, is what its key bag then
    // claims to ask for (its keys stay wrapped under 2 rounds).
    void open(const QString& password, std::optional<qint32> rounds = {}) {
        BackupFixture fx;
        fx.setPassword(password, 2);
        fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("a"), "secret data");
        fx.write(dir.path());
        if (rounds) {
            const QString path = dir.filePath(QStringLiteral("Manifest.plist"));
            PlistNode plist = PlistNode::fromData(testutil::readFile(path));
            QByteArray bag = plist.value(QStringLiteral("BackupKeyBag")).toByteArray();
            qToBigEndian<qint32>(*rounds, bag.data() + bag.indexOf("ITER") + 8);
            plist.set(QStringLiteral("BackupKeyBag"), PlistNode::fromByteArray(bag));
            testutil::writeFile(path, plist.toBinary());
        }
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
    // Each attempt's key derivation runs off the GUI thread, under a dialog that says what it waits for.
    EXPECT_EQ(o.checks, QStringList(2, tr("IDS_CHECKING_BACKUP_PASSWORD")));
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

TEST_F(PasscodeDialog, CancelledCheckStopsAndLeavesTheDialogForAnotherTry) {
    open(QStringLiteral("right"), kMaxKeyBagIterations);  // a derivation of many seconds
    const Outcome o = runDialog(m, {{QStringLiteral("right"), "btnOK"}, {QStringLiteral("again"), "btnCancel"}}, true);
    EXPECT_EQ(o.checks.size(), 1);
    EXPECT_EQ(o.fieldAfter.size(), 2);  // the dialog still took the second step
    EXPECT_TRUE(o.boxes.isEmpty());
    EXPECT_TRUE(o.errors.isEmpty());
    EXPECT_EQ(o.result, 0);
}

// A key bag that no password opens, or not in reasonable time: the right
// password is not derived, the backup is given up with what the user can do.
struct UnopenableCase {
    const char* name;
    qint32 rounds;
    const char* error;  // its "%1" is the ceiling of rounds
};
class UnopenableKeyBag : public PasscodeDialog, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableKeyBag, IsGivenUpWithoutDeriving) {
    open(QStringLiteral("right"), GetParam().rounds);
    const Outcome o = runDialog(m, {{QStringLiteral("right"), "btnOK"}});
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.boxes.isEmpty());
    ASSERT_EQ(o.errors.size(), 1);
    const QString error = tr(GetParam().error).replace(QLatin1String("%1"), QString::number(kMaxKeyBagIterations));
    EXPECT_TRUE(o.errors[0].contains(error)) << o.errors[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, UnopenableKeyBag,
    ::testing::Values(
        UnopenableCase{"tooMany", std::numeric_limits<qint32>::max(), "IDS_BACKUP_ASKS_OVER_%1_ROUNDS"},
        UnopenableCase{"none", 0, "No password opens this backup: its key bag is damaged."},
        UnopenableCase{"negative", -1, "No password opens this backup: its key bag is damaged."}),
    [](const auto& i) { return std::string(i.param.name); });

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
