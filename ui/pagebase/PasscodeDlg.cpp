/*
 * Builds the password dialog of an encrypted backup in code and, on OK, checks the typed password
 * against the backup's key bag. The check runs through runJob on a worker under a progress dialog,
 * and the KeyBagUnlock outcome decides whether this dialog accepts, rejects or stays open for
 * another try.
 */
#include "PasscodeDlg.h"

#include "ios/backup/BackupManifest.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

PasscodeDlg::PasscodeDlg(BackupManifest* manifest, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui>()), movable_(this), manifest_(manifest) {
    setObjectName(QStringLiteral("PasscodeDlg"));
    resize(338, 147);
    setWindowTitle(tr("IDS_ENTER_PASSWORD"));

    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setContentsMargins(12, 15, 12, style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    ui->lbTitle2 = new QLabel(tr("IDS_PLEASE_ENTER_PASSWORD_TO_LOAD_BACKUP"), this);
    ui->lbTitle2->setObjectName(QStringLiteral("lbTitle2"));
    ui->verticalLayout->addWidget(ui->lbTitle2);
    ui->txtPasscode = new QLineEdit(this);
    ui->txtPasscode->setObjectName(QStringLiteral("txtPasscode"));
    ui->txtPasscode->setEchoMode(QLineEdit::Password);
    ui->txtPasscode->setPlaceholderText(tr("IDS_ENTER_PASSWORD"));
    ui->verticalLayout->addWidget(ui->txtPasscode);
    ui->widget = new QWidget(this);
    ui->widget->setObjectName(QStringLiteral("widget"));
    ui->horizontalLayout = new QHBoxLayout(ui->widget);
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->horizontalLayout->setContentsMargins(0, 0, 0, 0);
    ui->horizontalLayout->addItem(new QSpacerItem(149, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->btnOK = new QPushButton(tr("OK"), ui->widget);
    ui->btnOK->setObjectName(QStringLiteral("btnOK"));
    ui->horizontalLayout->addWidget(ui->btnOK);
    ui->btnCancel = new QPushButton(tr("Cancel"), ui->widget);
    ui->btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ui->horizontalLayout->addWidget(ui->btnCancel);
    ui->verticalLayout->addWidget(ui->widget);

    // A frameless window has no title bar or close box, so the buttons, or Escape (which QDialog
    // maps to reject), are the ways out.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    // Both buttons act on pressed, when the mouse button goes down, not on release.
    connect(ui->btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(ui->btnOK, &QPushButton::pressed, this, &PasscodeDlg::btnOKPressed);
}

PasscodeDlg::~PasscodeDlg() = default;

void PasscodeDlg::btnOKPressed() {
    const QString password = ui->txtPasscode->text();  // spaces are part of it
    // An empty field never reaches unlock: a warning is shown and the dialog stays open.
    if (password.isEmpty()) {
        showWarningBox(tr("IDS_PWD_IS_NULL"));
        return;
    }
    // The field is emptied before the attempt, so a wrong password, a cancel and an error all
    // leave it blank; unlock gets the local copy.
    ui->txtPasscode->clear();
    // The key derivation takes as many rounds as the backup asks for: on a
    // worker, under a dialog whose Cancel stops it.
    ProgressForm form(tr("IDS_CHECKING_BACKUP_PASSWORD"), this);
    // It stays Cancelled unless the job assigns it.
    KeyBagUnlock outcome = KeyBagUnlock::Cancelled;
    // runJob waits for the worker to end, so the references to password and form stay valid for
    // the whole run, and unlock polls form.cancelled() through the callback. runJob returns false
    // on Cancel and also when unlock threw a std::exception, whose message the progress dialog has
    // already shown; both keep this dialog open.
    if (!runJob(form, [&] { outcome = manifest_->unlock(password, [&form] { return form.cancelled(); }); }))
        return;  // cancelled: the user may try again
    switch (outcome) {
    case KeyBagUnlock::Unlocked:
        // accept() closes with QDialog::Accepted (1), which loadBackupManifest tests before it
        // reads the backup's index.
        accept();
        return;
    case KeyBagUnlock::Refused:
        // After this warning the dialog stays open with an empty field for another try.
        showWarningBox(tr("IDS_INVALID_PASSWORD"));
        return;
    case KeyBagUnlock::NeverUnlocks:
        // Another try cannot help: the backup is given up.
        showErrorBox(tr("No password opens this backup: its key bag is damaged."));
        reject();
        return;
    case KeyBagUnlock::TooManyRounds:
        // No password opens it in reasonable time: the backup is given up.
        showErrorBox(tr("IDS_BACKUP_ASKS_OVER_%1_ROUNDS").arg(kMaxKeyBagIterations));
        reject();
        return;
    // unlock saw the cancel flag yet returned normally; as with the early return above, the dialog
    // stays open.
    case KeyBagUnlock::Cancelled:
        return;
    }
}
