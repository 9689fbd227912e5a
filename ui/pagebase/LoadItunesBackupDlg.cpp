#include "LoadItunesBackupDlg.h"

#include "ios/backup/BackupManifest.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

LoadItunesBackupDlg::LoadItunesBackupDlg(QWidget* parent) : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("LoadItunesBackupDlg"));
    resize(600, 400);
    setWindowTitle(tr("IDS_SELECT_AN_ITUNES_BACKUP_TO_LOAD"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(m.left(), 15, m.right(), 15);

    ui.lbTitle = new QLabel(tr("IDS_SELECT_AN_ITUNES_BACKUP_TO_LOAD"), this);
    ui.lbTitle->setObjectName(QStringLiteral("lbTitle"));
    ui.lbTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui.listBackups = new QTreeView(this);
    ui.listBackups->setObjectName(QStringLiteral("listBackups"));
    ui.listBackups->setIndentation(0);
    ui.listBackups->header()->setStretchLastSection(false);  // the shares of resizeEvent hold
    ui.listBackups->setModel(&model_);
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
    connect(ui.listBackups, &QTreeView::doubleClicked, this, &LoadItunesBackupDlg::btnLoadClicked);
    connect(ui.btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    fillList();
}

LoadItunesBackupDlg::~LoadItunesBackupDlg() = default;

void LoadItunesBackupDlg::fillList() {
    const QFileInfoList folders = itunesBackupRoot().entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);  // oldest first
    for (const QFileInfo& folder : folders) {
        const QDir dir(folder.absoluteFilePath());
        if (!dir.exists(QStringLiteral("Manifest.mbdb")) || !dir.exists(QStringLiteral("Manifest.plist")))
            continue;
        QSharedPointer<BackupManifest> backup(new BackupManifest(folder.absoluteFilePath()));
        try {
            backup->readManifestPlist();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            showErrorBox(
                QStringLiteral("load %1 error. %2").arg(folder.absoluteFilePath(), QString::fromUtf8(e.what())));
            continue;
        }
        model_.addBackup(backup);
    }
    ui.listBackups->setCurrentIndex(QModelIndex());
}

void LoadItunesBackupDlg::btnLoadClicked() {
    const QSharedPointer<BackupManifest> backup = model_.backupAt(ui.listBackups->currentIndex());
    if (!backup) {
        showWarningBox(tr("IDS_PLEASE_SELECT_ONE_ITUNES_BACKUP"));
        return;
    }
    chosen_ = backup;
    accept();
}

void LoadItunesBackupDlg::btnAddOtherClicked(const QString&) {
    const QString path = askExistingDirectory(nullptr, QString(), QDir::home().absolutePath());
    if (path.isEmpty())
        return;
    QSharedPointer<BackupManifest> backup(new BackupManifest(path));
    const QString id = backup->backupId();
    for (const AbsTreeItemModel::_ItemNode* node : std::as_const(model_.roots)) {
        if (static_cast<const ItemModelLoadBk::_BKItemNode*>(node)->backup->backupId() == id) {
            showWarningBox(tr("IDS_LOAD_BK_EXISTS"));
            return;
        }
    }
    try {
        backup->readManifestPlist();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        showErrorBox(QStringLiteral("load %1 error. %2").arg(path, QString::fromUtf8(e.what())));
        return;
    }
    ItemModelLoadBk::_BKItemNode* node = model_.addBackup(backup);
    ui.listBackups->setCurrentIndex(model_.indexOfNode(node));
}

void LoadItunesBackupDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = event->size().width() - 80;
    ui.listBackups->setColumnWidth(0, int(w * 0.4));
    ui.listBackups->setColumnWidth(1, int(w * 0.25));
    ui.listBackups->setColumnWidth(2, int(w * 0.35));
}
