#pragma once
// Lets the user pick one iTunes-format backup: every backup in the user's
// iTunes backup folder (those with both "Manifest.mbdb" and
// "Manifest.plist"), newest first, plus folders added by hand. After exec()
// returned 1, chosenBackup() is the backup with its "Manifest.plist" read and
// its file list not loaded yet. GUI thread only.
#include "ItemModelLoadBk.h"
#include "gui/WinMovable.h"

#include <QDialog>
#include <QSharedPointer>

class BackupManifest;
class QLabel;
class QPushButton;
class QTreeView;

class LoadItunesBackupDlg : public QDialog {
    Q_OBJECT
public:
    explicit LoadItunesBackupDlg(QWidget* parent = nullptr);
    ~LoadItunesBackupDlg() override;

    QSharedPointer<BackupManifest> chosenBackup() const { return chosen_; }

public slots:
    void btnLoadClicked();
    void btnAddOtherClicked(const QString& link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Ui {
        QLabel* lbTitle;
        QTreeView* listBackups;
        QLabel* lbAddOther;
        QPushButton* btnLoad;
        QPushButton* btnCancel;
    };

    void fillList();

    Ui ui{};
    WinMovable movable_;
    ItemModelLoadBk model_;
    QSharedPointer<BackupManifest> chosen_;
};
