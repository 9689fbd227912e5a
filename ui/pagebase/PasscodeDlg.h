#pragma once
// Asks for the password of an encrypted backup and closes with 1 only once
// BackupManifest::unlock accepted it; Cancel closes with 0, and so does a
// backup whose key bag no password opens or that asks for more rounds than
// kMaxKeyBagIterations, after an error box. Each attempt runs unlock on a worker under a progress dialog
// whose Cancel stops it and returns to this dialog. Run it after
// readManifestPlist() and before load(). The typed text is never logged and
// the field is emptied at every attempt. GUI thread only.
#include "gui/WinMovable.h"

#include <QDialog>

#include <memory>

class BackupManifest;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PasscodeDlg : public QDialog {
    Q_OBJECT
public:
    // manifest: not owned; it must outlive the dialog.
    explicit PasscodeDlg(BackupManifest* manifest, QWidget* parent = nullptr);
    ~PasscodeDlg() override;

private slots:
    void btnOKPressed();

private:
    struct Ui {
        QVBoxLayout* verticalLayout;
        QLabel* lbTitle2;
        QLineEdit* txtPasscode;
        QWidget* widget;
        QHBoxLayout* horizontalLayout;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    std::unique_ptr<Ui> ui;
    WinMovable movable_;
    BackupManifest* manifest_;
};
