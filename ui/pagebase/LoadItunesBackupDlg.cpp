/*
 * Builds the backup chooser and runs its listing. fillList gets the backup folders through
 * runDetached, then, in its continuation, hands each folder to reader_ tagged with its rank. Each
 * read is answered on summaryRead or summaryFailed. unanswered_ counts the ranked reads still out,
 * and answered lowers it only for ranked tags, so a folder added by hand (kAddedByHand) never
 * holds back listed(). Failures queue their text in errors_, and reportErrors shows them one box
 * at a time. done stops the reader and drops queued texts, so a closed dialog lists and reports
 * nothing more.
 */
#include "LoadItunesBackupDlg.h"

#include "ios/backup/BackupManifest.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

LoadItunesBackupDlg::LoadItunesBackupDlg(QWidget* parent) : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("LoadItunesBackupDlg"));
    resize(600, 400);
    setWindowTitle(tr("IDS_SELECT_AN_ITUNES_BACKUP_TO_LOAD"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    const QMargins m = layout->contentsMargins();
    // Keeps the style's left and right margins and sets only the top and bottom ones to 15.
    layout->setContentsMargins(m.left(), 15, m.right(), 15);

    ui.lbTitle = new QLabel(tr("IDS_SELECT_AN_ITUNES_BACKUP_TO_LOAD"), this);
    ui.lbTitle->setObjectName(QStringLiteral("lbTitle"));
    ui.lbTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui.listBackups = new QTreeView(this);
    ui.listBackups->setObjectName(QStringLiteral("listBackups"));
    ui.listBackups->setIndentation(0);
    ui.listBackups->header()->setStretchLastSection(false);  // the shares of resizeEvent hold
    ui.listBackups->setModel(&model_);
    // The link in this rich text is what raises linkActivated, which is connected to
    // btnAddOtherClicked below.
    ui.lbAddOther = new QLabel(tr("IDS_NO_BACKUP_LISTED_THERE_CLICK_<a href=\"#\">Here</a>_ADD"), this);
    ui.lbAddOther->setObjectName(QStringLiteral("lbAddOther"));
    ui.lbAddOther->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui.lbAddOther->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.lbAddOther->setTextFormat(Qt::RichText);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget"));
    buttons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(buttons);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(250, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.btnLoad = new QPushButton(tr("Load"), buttons);
    ui.btnLoad->setObjectName(QStringLiteral("btnLoad"));
    ui.btnLoad->setStyleSheet(QStringLiteral("margin-right:15px;"));
    ui.btnCancel = new QPushButton(tr("Cancel"), buttons);
    ui.btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ui.btnLoad);
    row->addWidget(ui.btnCancel);

    layout->addWidget(ui.lbTitle);
    layout->addWidget(ui.listBackups);
    layout->addWidget(ui.lbAddOther);
    layout->addWidget(buttons);

    connect(ui.lbAddOther, &QLabel::linkActivated, this, &LoadItunesBackupDlg::btnAddOtherClicked);
    connect(ui.btnLoad, &QPushButton::pressed, this, &LoadItunesBackupDlg::btnLoadClicked);
    // A double-click takes Load's path; btnLoadClicked reads the view's current index, not the
    // index the signal carries.
    connect(ui.listBackups, &QTreeView::doubleClicked, this, &LoadItunesBackupDlg::btnLoadClicked);
    connect(ui.btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    // Called last, after the model is set on the view, so rows added by early answers have a view
    // to show in.
    fillList();
}

LoadItunesBackupDlg::~LoadItunesBackupDlg() = default;

void LoadItunesBackupDlg::fillList() {
    // Connected before any read is started, so no answer can arrive unheard.
    connect(&reader_, &BackupSummaryReader::summaryRead, this, &LoadItunesBackupDlg::summaryRead);
    connect(&reader_, &BackupSummaryReader::summaryFailed, this, &LoadItunesBackupDlg::summaryFailed);
    // Stays until endListingWhenAnswered sees the last ranked answer.
    ui.listBackups->setCursor(Qt::BusyCursor);
    // Even the folder's entries may be slow to come (a network home folder).
    auto folders = std::make_shared<QStringList>();
    runDetached([folders] { *folders = itunesBackupFolders(); }, this, [this, folders] {
        // A folder's rank is its index in the list. For example, three folders give unanswered_ 3
        // and ranks 0, 1 and 2.
        unanswered_ = int(folders->size());
        for (int rank = 0; rank < unanswered_; ++rank)
            reader_.read(folders->at(rank), rank);
        // Covers the empty folder list: with unanswered_ 0, listed() is emitted at once, because
        // no answer would ever come to emit it.
        endListingWhenAnswered();
    });
}

void LoadItunesBackupDlg::summaryRead(int tag, const QSharedPointer<BackupManifest>& backup) {
    // A folder added by hand while it was still being read from the iTunes
    // backup folder (or the other way round) is listed once.
    if (listedRow(backup->folder().absolutePath())) {
        // A ranked duplicate is dropped silently. Only the user's own addition is told that it is
        // already listed.
        if (tag == kAddedByHand)
            showWarningBox(tr("IDS_LOAD_BK_EXISTS"));
    } else if (tag == kAddedByHand) {
        // Goes in with rank kLastRank, below same-date backups, and becomes the current row so
        // Load takes it directly.
        ui.listBackups->setCurrentIndex(model_.indexOfNode(model_.addBackup(backup)));
    } else {
        model_.addBackup(backup, tag);
    }
    // Counted in every branch, duplicates included; otherwise unanswered_ would never reach zero.
    answered(tag);
}

void LoadItunesBackupDlg::summaryFailed(int tag, const QString& folder, const QString& error) {
    // Passes the text as an argument to "%s", so a percent sign in the error is printed as it
    // stands.
    qWarning("%s", qUtf8Printable(error));
    errors_.append(QStringLiteral("load %1 error. %2").arg(folder, error));
    // Counted before reportErrors, which can block in a modal box; the box's loop may deliver the
    // remaining answers, and listed() must not wait for the box to close.
    answered(tag);
    reportErrors();
}

void LoadItunesBackupDlg::answered(int tag) {
    // Reads added by hand were never counted in unanswered_, so they must not lower it.
    if (tag != kAddedByHand) {
        --unanswered_;
        endListingWhenAnswered();
    }
}

void LoadItunesBackupDlg::endListingWhenAnswered() {
    if (unanswered_ == 0) {
        listing_ = false;
        ui.listBackups->unsetCursor();
        emit listed();
    }
}

void LoadItunesBackupDlg::reportErrors() {
    // One box at a time: while it is open, its loop lists the backups read
    // meanwhile, and the boxes of those that failed follow it.
    if (reporting_)
        return;
    reporting_ = true;
    // Checks errors_ again after each box, since failures answered while a box was open were
    // appended during its loop.
    while (!errors_.isEmpty())
        showErrorBox(errors_.takeFirst());
    reporting_ = false;
}

const ItemModelLoadBk::_BKItemNode* LoadItunesBackupDlg::listedRow(const QString& folder) const {
    // Compares by the backupId of a BackupManifest built on folder, not by the path text.
    const QString id = BackupManifest(folder).backupId();
    for (const AbsTreeItemModel::_ItemNode* node : std::as_const(model_.roots)) {
        // This cast holds only while every root of the model is a _BKItemNode made by addBackup.
        const auto* row = static_cast<const ItemModelLoadBk::_BKItemNode*>(node);
        if (row->backup->backupId() == id)
            return row;
    }
    return nullptr;
}

void LoadItunesBackupDlg::btnLoadClicked() {
    // backupAt gives null when no row is current, which leads to the warning below.
    const QSharedPointer<BackupManifest> backup = model_.backupAt(ui.listBackups->currentIndex());
    if (!backup) {
        showWarningBox(tr("IDS_PLEASE_SELECT_ONE_ITUNES_BACKUP"));
        return;
    }
    // Stored before accept, so chosenBackup() is set when exec() returns 1.
    chosen_ = backup;
    accept();
}

void LoadItunesBackupDlg::btnAddOtherClicked(const QString&) {
    // An empty path means the user cancelled the folder choice.
    const QString path = askExistingDirectory(nullptr, QString(), QDir::home().absolutePath());
    if (path.isEmpty())
        return;
    // Catches a backup that is already listed; summaryRead checks again for one whose read is
    // still in flight.
    if (listedRow(path)) {
        showWarningBox(tr("IDS_LOAD_BK_EXISTS"));
        return;
    }
    // Listed and made current when read (summaryRead).
    reader_.read(path, kAddedByHand);
}

void LoadItunesBackupDlg::done(int result) {
    // The caller may keep the dialog through its next steps (the password,
    // the file list): what is still being read is no longer the user's.
    reader_.stop();
    errors_.clear();
    QDialog::done(result);
}

void LoadItunesBackupDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Shares the width minus 80 as 40/25/35 percent. At a width of 600, w is 520 and the columns
    // get 208, 130 and 182.
    const int w = event->size().width() - 80;
    ui.listBackups->setColumnWidth(0, int(w * 0.4));
    ui.listBackups->setColumnWidth(1, int(w * 0.25));
    ui.listBackups->setColumnWidth(2, int(w * 0.35));
}
