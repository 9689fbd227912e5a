#include "NotesMainForm.h"

#include "core/FileUtils.h"
#include "export/workers/ExportNotesThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadNotesThread.h"
#include "ios/workers/IOSRestoreNotesThread.h"
#include "localdb/LocalNotesDb.h"
#include "localdb/workers/BackupNotesThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/LocalDbSelForm.h"
#include "ui/pagebase/TransferTargets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <exception>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

}  // namespace

NotesMainForm::NotesMainForm(Node* source, Node* devicesRoot, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("NotesMainForm"));
    resize(881, 640);
    setWindowTitle(QStringLiteral("Form"));
    const auto [body, bodyLayout] = buildPageBody(this);
    listNotes = newPageList(body, "listNotes", 0);
    // The page sizes every column itself (resizeEvent).
    listNotes->header()->setStretchLastSection(false);
    lbCount = new QLabel(QStringLiteral("Total: 0"), body);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bodyLayout->addWidget(listNotes);
    bodyLayout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    connect(listNotes, &MyTreeView::doubleClicked, this, &NotesMainForm::noteDoubleClicked);
    connect(listNotes, &MyTreeView::createContextMenu, this, &NotesMainForm::contextMenu);
    listNotes->setModel(&model);

    store_.reset(new LocalNotesDb(source_.filePath(QStringLiteral("notes.db"))));
    if (source_.kind() != PageSource::Kind::IOS && source_.kind() != PageSource::Kind::LocalDb)
        return;
    load();
    refresh();
}

NotesMainForm::~NotesMainForm() {
    store_->close();
}

void NotesMainForm::load() {
    IOSDevice* iphone = source_.ios();
    if (!iphone || !source_.connected())
        return;
    QDateTime& loaded = iphone->lastLoad[IOSDevice::Notes];
    if (loaded.isValid())
        return;
    showInfoBox(BoxText::rich(tr("IDS_BEFORE_LOAD_IOS_NOTES_TIPS")));
    ProgressForm form(QString(), this);
    IOSLoadNotesThread thread(iphone, store_.data(), &form, this);
    if (runWorker(form, thread))
        loaded = QDateTime::currentDateTime();
}

void NotesMainForm::refresh() {
    try {
        QList<_Note> notes = store_->load();
        const qsizetype count = notes.size();
        model.setNotes(notes);
        lbCount->setText(tr("Total:%1").arg(count));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<_Note> NotesMainForm::selectedNotes() const {
    QList<_Note> list;
    for (const QModelIndex& index : listNotes->selectionModel()->selectedRows(0))
        if (const auto* node = static_cast<ItemModelNotes::_NotesItemNode*>(index.internalPointer()))
            list.append(node->note);
    return list;
}

QList<_Note> NotesMainForm::notes(Rows rows) const {
    const bool any = listNotes->selectionModel()->hasSelection();
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedNotes() : model.notes;
}

QString NotesMainForm::viewerFolder() {
    // Made with mode 0700 under an unpredictable name, once per run, and
    // removed when the program ends.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("quillobarte-notes-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}

void NotesMainForm::noteDoubleClicked(const QModelIndex& index) {
    if (source_.kind() == PageSource::Kind::IOS)
        return;
    const auto* node = static_cast<ItemModelNotes::_NotesItemNode*>(index.internalPointer());
    const QString folder = viewerFolder();
    if (!node || folder.isEmpty())
        return;
    const _Note& note = node->note;
    // The ids come from the device: cleaned, and a fresh name for every
    // file so that two notes never share one.
    QString name = safeFileName(note.devId + QLatin1Char('-') + note.srcId);
    if (name.isEmpty())
        name = QStringLiteral("note");
    const QString path = uniqueFilePath(QDir(folder).filePath(name + QStringLiteral(".html")));
    try {
        writeNoteDocument(note, path);
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    shellOpen(path);
}

void NotesMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = width() - 23;
    listNotes->setColumnWidth(0, int(w * 0.2));
    listNotes->setColumnWidth(1, int(w * 0.2));
    listNotes->setColumnWidth(2, int(w * 0.6));
}

QList<PageCommand> NotesMainForm::commands() {
    const bool local = source_.kind() == PageSource::Kind::LocalDb;
    const auto on = [this](void (NotesMainForm::*op)(const QList<_Note>&)) {
        return [this, op](Rows rows) { (this->*op)(notes(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/db2i.png", on(&NotesMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(transfertargets::any(devicesRoot_, NodeIOSDevice, source_.node()))
            .offeredIf(local),
        PageCommand(":res/mi_export-sms.png", on(&NotesMainForm::exportNotes))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_NOTES"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_NOTES"))
            .offeredIf(local),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        if (rows == Rows::SelectedOrAll && !listNotes->selectionModel()->hasSelection())
                            deleteAllNotes();
                        else
                            deleteNotes(selectedNotes());
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_NOTES"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(local),
        // Offered by no menu: reached by name only.
        PageCommand("", on(&NotesMainForm::backupNotes))
            .at(Place::Toolbar, "miToolbarBackup")
            .at(Place::RowMenu, "miBackup")
            .offeredIf(false),
    } + unofferedTransfers(on(&NotesMainForm::transferToIOS));
}

void NotesMainForm::contextMenu() {
    if (!selectedNotes().isEmpty())
        showContextMenu(Place::RowMenu);
}

void NotesMainForm::exportNotes(const QList<_Note>& list) {
    if (list.isEmpty())
        return;
    const QString proposed = QDir::home().filePath(
        QStringLiteral("notes-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
    const QString path = askSaveFileName(this, QString(), proposed, QString());
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_NOTES"), this);
    ExportNotesThread thread(list, path, &form, this);
    runWorker(form, thread);
}

void NotesMainForm::backupNotes(const QList<_Note>& list) {
    if (list.isEmpty())
        return;
    LocalDbSelForm chooser(this, source_.backupName());
    if (execDialog(chooser) != 1)
        return;
    LocalNotesDb target(chooser.dbDir.filePath(QStringLiteral("notes.db")));
    ProgressForm form(tr("IDS_TITLE_BACKUPING_NOTES"), this);
    BackupNotesThread thread(&target, list, &form, this);
    const bool done = runWorker(form, thread);
    target.close();
    if (done)
        emit backupFinished(chooser.dbDir.dirName());
}

void NotesMainForm::transferToIOS(const QList<_Note>& list) {
    if (list.isEmpty())
        return;
    auto* node = static_cast<_IOSDeviceItemNode*>(transfertargets::choose(
        this, QCoreApplication::translate("QObject", "IDS_SEL_ONE_IOS_DEVICE"), devicesRoot_, NodeIOSDevice,
        source_.node()));
    if (!node)
        return;
    // A copy: the target's own page keeps its load time.
    IOSDevice target = node->device;
    LocalNotesDb cache(target.cacheDir().filePath(QStringLiteral("notes.db")));
    {
        ProgressForm form(QString(), this);
        IOSLoadNotesThread loader(&target, &cache, &form, this);
        if (!runWorker(form, loader)) {
            cache.close();
            return;
        }
    }
    ProgressForm form(tr("IDS_TRANSFERING_NOTES_TO_IOS"), this);
    IOSRestoreNotesThread restore(&target, &cache, list, &form, this);
    runWorker(form, restore);
    cache.close();
}

void NotesMainForm::deleteNotes(const QList<_Note>& list) {
    if (source_.kind() != PageSource::Kind::LocalDb || list.isEmpty() || !askQuestion(tr("IDS_CONFIRM_DEL_NOTES")))
        return;
    if (!deleteInOneTransaction(*store_, [&] {
            for (const _Note& n : list)
                store_->deleteNote(n);
            return true;
        }))
        return;
    showInfoBox(tr("IDS_DEL_NOTES_SUC"));
    refresh();
    localDbChanged(source_.node());
}

void NotesMainForm::deleteAllNotes() {
    if (source_.kind() != PageSource::Kind::LocalDb || !askQuestion(tr("IDS_CONFIRM_DEL_ALL_NOTES")))
        return;
    try {
        store_->deleteDatabase();
    } catch (const std::exception& e) {
        showErrorBox(e);
        return;
    }
    showInfoBox(tr("IDS_DEL_ALL_NOTES_SUC"));
    refresh();
    localDbChanged(source_.node());
}
