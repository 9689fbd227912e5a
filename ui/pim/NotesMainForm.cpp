/*
 * Builds the notes page for a page source: a tree view over ItemModelNotes, a count label and the
 * page's commands. Construction opens the local notes store for the source. For an iOS or
 * local-database source, it then lets load read the device's notes into that store and lets
 * refresh show the store's content. Commands resolve their rows through notes(rows) and hand the
 * list to export, backup, transfer or delete. Deletions read the store again and report
 * localDbChanged. Double-clicking a note outside an iOS page writes it as an HTML file into a
 * per-run temporary folder and opens it with the desktop's handler.
 */
#include "NotesMainForm.h"

#include "core/FileUtils.h"
#include "export/workers/ExportNotesThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadNotesThread.h"
#include "ios/workers/IOSRestoreNotesThread.h"
#include "localdb/LocalNotesDb.h"
#include "localdb/workers/BackupNotesThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

}  // namespace

NotesMainForm::NotesMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("NotesMainForm"));
    resize(881, 640);
    setWindowTitle(QStringLiteral("Form"));
    std::tie(listNotes, lbCount) = buildListPageBody(this, "listNotes", 0, QStringLiteral("Total: 0"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    setStyleSheet(appStyleSheet());
    connect(listNotes, &MyTreeView::doubleClicked, this, &NotesMainForm::noteDoubleClicked);
    connect(listNotes, &MyTreeView::createContextMenu, this, &NotesMainForm::contextMenu);
    listNotes->setModel(&model);

    // The store is opened before the early return, so the destructor's close has an object for
    // every kind of source.
    store_.reset(new LocalNotesDb(source_.storeFile(NodeNotes)));
    // Any other source kind keeps an empty list and the label's initial "Total: 0".
    if (source_.kind() != PageSource::Kind::IOS && source_.kind() != PageSource::Kind::LocalDb)
        return;
    // load fills the store from a connected device first, so the following refresh shows those
    // notes.
    load();
    refresh();
}

NotesMainForm::~NotesMainForm() {
    store_->close();
}

void NotesMainForm::load() {
    IOSDevice* iphone = source_.ios();
    // Without a connected iPhone nothing is read, and refresh shows whatever the store already
    // holds.
    if (!iphone || !source_.connected())
        return;
    source_.loadOnce(NodeNotes, [&] {
        showInfoBox(BoxText::rich(tr("IDS_BEFORE_LOAD_IOS_NOTES_TIPS")));
        return runUnder<IOSLoadNotesThread>(tr("Reading the iPhone's notes..."), this, iphone, store_.data());
    });
}

void NotesMainForm::refresh() {
    // If the store read throws, an error box is shown and the model and count keep their previous
    // contents.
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
    // Taking only column 0 counts each selected row once. Each index's internal pointer is the
    // row's _NotesItemNode.
    for (const QModelIndex& index : listNotes->selectionModel()->selectedRows(0))
        if (const auto* node = static_cast<ItemModelNotes::_NotesItemNode*>(index.internalPointer()))
            list.append(node->note);
    return list;
}

QList<_Note> NotesMainForm::notes(Rows rows) const {
    const bool any = listNotes->selectionModel()->hasSelection();
    // With SelectedOrAll and no selection, every note in the model is returned. With Selected and
    // no selection, the list is empty and each command below returns early.
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedNotes() : model.notes;
}

QString NotesMainForm::viewerFolder() {
    // Made with mode 0700 under an unpredictable name, once per run, and
    // removed when the program ends.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("quillobarte-notes-XXXXXX")));
    // An invalid folder yields an empty path, which noteDoubleClicked treats as a reason to stop.
    return folder.isValid() ? folder.path() : QString();
}

void NotesMainForm::noteDoubleClicked(const QModelIndex& index) {
    // An iOS page only shows its notes, so double-clicking does nothing there.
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
    // If cleaning leaves nothing, the fallback keeps the file from being named by its extension
    // alone.
    if (name.isEmpty())
        name = QStringLiteral("note");
    const QString path = uniqueFilePath(QDir(folder).filePath(name + QStringLiteral(".html")));
    try {
        writeNoteDocument(note, path);
    } catch (const std::exception& e) {
        showErrorBox(e);
        // A write error stops here, so the viewer is never asked to open the path.
        return;
    }
    shellOpen(path);
}

void NotesMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    // Worked example: a width of 881 leaves 858, which gives 171 px to each of the first two
    // columns and 514 px to the summary.
    const int w = width() - 23;
    listNotes->setColumnWidth(0, int(w * 0.2));
    listNotes->setColumnWidth(1, int(w * 0.2));
    listNotes->setColumnWidth(2, int(w * 0.6));
}

QList<PageCommand> NotesMainForm::commands() {
    const bool local = source_.kind() == PageSource::Kind::LocalDb;
    // on turns a member that takes a note list into a command action, which first resolves its
    // rows choice through notes(rows).
    const auto on = [this](void (NotesMainForm::*op)(const QList<_Note>&)) {
        return [this, op](Rows rows) { (this->*op)(notes(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/db2i.png", on(&NotesMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(source_.hasTarget(PageSource::Kind::IOS))
            .offeredIf(local),
        PageCommand(":res/mi_export-sms.png", on(&NotesMainForm::exportNotes))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_NOTES"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_NOTES"))
            .offeredIf(local),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        // With SelectedOrAll and no selection, the whole store is cleared. Every
                        // other case deletes only the selected notes one by one.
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
    // The row menu appears only when at least one note row is selected.
    if (!selectedNotes().isEmpty())
        showContextMenu(Place::RowMenu);
}

void NotesMainForm::exportNotes(const QList<_Note>& list) {
    if (list.isEmpty())
        return;
    // The proposed name in the home folder ends in a timestamp down to the second, so exports made
    // in different seconds get different proposals.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("notes-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
    const QString path = askSaveFileName(this, QString(), proposed, QString());
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_NOTES"), this);
    // The form and the thread are locals, so runWorker must be finished with them before this
    // method returns.
    ExportNotesThread thread(list, path, &form, this);
    runWorker(form, thread);
}

void NotesMainForm::backupNotes(const QList<_Note>& list) {
    if (!list.isEmpty())
        transferflow::toLocalDb<LocalNotesDb, BackupNotesThread>(this, source_, NodeNotes,
                                                                 tr("IDS_TITLE_BACKUPING_NOTES"), list);
}

void NotesMainForm::transferToIOS(const QList<_Note>& list) {
    if (list.isEmpty())
        return;
    transferflow::toIPhoneBySync<LocalNotesDb, IOSLoadNotesThread, IOSRestoreNotesThread>(
        this, source_, NodeNotes, tr("Reading the iPhone's notes..."), tr("IDS_TRANSFERING_NOTES_TO_IOS"), list);
}

void NotesMainForm::deleteNotes(const QList<_Note>& list) {
    // Only a local database's notes are deleted, and only after the user confirms.
    if (source_.kind() != PageSource::Kind::LocalDb || list.isEmpty() || !askQuestion(tr("IDS_CONFIRM_DEL_NOTES")))
        return;
    // Every deletion runs inside the one lambda handed to deleteInOneTransaction. A false result
    // returns with no success box, no refresh and no change notice.
    if (!deleteInOneTransaction(*store_, [&] {
            for (const _Note& n : list)
                store_->deleteNote(n);
            return true;
        }))
        return;
    // After a successful delete, the list is read again from the store and the source is reported
    // through localDbChanged.
    showInfoBox(tr("IDS_DEL_NOTES_SUC"));
    refresh();
    localDbChanged(source_);
}

void NotesMainForm::deleteAllNotes() {
    // deleteWholeStore is given the confirmation and success texts. A false result, or a source
    // that is not a local database, leaves the view unrefreshed.
    if (source_.kind() != PageSource::Kind::LocalDb ||
        !deleteWholeStore(*store_, tr("IDS_CONFIRM_DEL_ALL_NOTES"), tr("IDS_DEL_ALL_NOTES_SUC")))
        return;
    refresh();
    localDbChanged(source_);
}
