#pragma once
// Lets the user pick one iTunes-format backup: every backup in the user's
// iTunes backup folder (itunesBackupFolders), newest first, plus folders
// added by hand. Each backup's "Manifest.plist" is read on a worker (a big
// one takes seconds) and its row joins the list when read, at its place, so
// the list ends in the same order however the reads end; one that cannot be
// read is reported in an error box, one box at a time, while the others go
// on. Load takes a listed row while the rest are read. Once closed (Load,
// Cancel or its window) the dialog lists and reports nothing more, also while
// its caller keeps it; closing waits for no read. After exec() returned 1,
// chosenBackup() is the backup with its "Manifest.plist" read and its file
// list not loaded yet. GUI thread only.
#include "ItemModelLoadBk.h"
#include "gui/WinMovable.h"
#include "ios/backup/BackupSummaryReader.h"

#include <QDialog>
#include <QSharedPointer>
#include <QStringList>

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
    // True until every backup of the iTunes backup folder is listed or
    // reported.
    bool listing() const { return listing_; }

signals:
    // The iTunes backup folder's backups are all listed or reported.
    void listed();

public slots:
    void btnLoadClicked();
    void btnAddOtherClicked(const QString& link);
    void done(int result) override;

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

    // The read of a folder added by hand; the others carry their rank.
    static constexpr int kAddedByHand = -1;

    void fillList();
    void summaryRead(int tag, const QSharedPointer<BackupManifest>& backup);
    void summaryFailed(int tag, const QString& folder, const QString& error);
    void answered(int tag);
    void endListingWhenAnswered();
    void reportErrors();
    // The listed row of the backup in folder, or null.
    const ItemModelLoadBk::_BKItemNode* listedRow(const QString& folder) const;

    Ui ui{};
    WinMovable movable_;
    ItemModelLoadBk model_;
    QSharedPointer<BackupManifest> chosen_;
    BackupSummaryReader reader_;
    bool listing_ = true;
    int unanswered_ = 0;      // of the iTunes backup folder's backups
    QStringList errors_;      // texts not shown yet
    bool reporting_ = false;  // an error box is open
};
