/*
 * The contacts page. It has a splitter with the search row, the contact tree and a count on the
 * left, and a contact card on the right, all fed from a LocalContactsDb opened for the page's
 * source. The constructor picks the store's combine rule and may first load a phone's contacts
 * into that store. After that, refreshContacts rebuilds every row from the store. Each toolbar or
 * menu action gets its contacts through contacts(Rows). Adds, edits and deletes write the store
 * inside a transaction and, when a device is connected, send the same changes before anything is
 * committed.
 */
#include "ContactsMainForm.h"

#include "ContactDisplayer.h"
#include "EditContactForm.h"
#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadContactsThread.h"
#include "android/workers/AndroidRestoreContactsThread.h"
#include "android/workers/AndroidSendChangesThread.h"
#include "export/workers/ContactsPrinter.h"
#include "export/workers/ExportToFileThread.h"
#include "export/workers/ImportContactsToLocalThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadContactsThread.h"
#include "ios/workers/IOSRestoreContactsThread.h"
#include "ios/workers/IOSSendChangesThread.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/workers/BackupContactsThread.h"
#include "gui/AppStyle.h"
#include "platform/sqlite/TransactionGuard.h"
#include "ui/pagebase/PageFlows.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/PageFrame.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Kinds and keys the keyword search looks into.
const QList<std::pair<int, QStringList>>& searchedFields() {
    // Built on the first call and shared by every search. Organization entities are matched on
    // data1, data4 and data5; every other kind only on data1.
    static const QList<std::pair<int, QStringList>> fields = {
        {pim::ENTITY_PHONE, {QStringLiteral("data1")}},
        {pim::ENTITY_EMAIL, {QStringLiteral("data1")}},
        {pim::ENTITY_NICKNAME, {QStringLiteral("data1")}},
        {pim::ENTITY_IM, {QStringLiteral("data1")}},
        {pim::ENTITY_NOTE, {QStringLiteral("data1")}},
        {pim::ENTITY_ORGANIZATION, {QStringLiteral("data1"), QStringLiteral("data4"), QStringLiteral("data5")}},
        {pim::ENTITY_RELATION, {QStringLiteral("data1")}},
        {pim::ENTITY_ADDRESS, {QStringLiteral("data1")}},
        {pim::ENTITY_WEBSITE, {QStringLiteral("data1")}},
    };
    return fields;
}

}  // namespace

ContactsMainForm::ContactsMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), source_(source) {
    setObjectName(QStringLiteral("ContactsMainForm"));
    resize(1000, 600);
    setWindowTitle(QStringLiteral("Form"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(2);
    splitter->setChildrenCollapsible(false);
    pageLayout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QWidget* searchRow = newSearchRow(left, txtKeyword, btnSearch);
    treeContacts = new MyTreeView(left);
    treeContacts->setStyleSheet(QString());
    treeContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeContacts->setIndentation(0);
    // The page sizes every column itself (resizeEvent).
    treeContacts->header()->setStretchLastSection(false);
    lbCount = new QLabel(QStringLiteral("Total:0"), left);
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setMinimumSize(25, 25);
    lbCount->setSizeIncrement(25, 25);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    leftLayout->addWidget(searchRow);
    leftLayout->addWidget(treeContacts);
    leftLayout->addWidget(lbCount);
    wdContactInfo = new ContactDisplayer(splitter);
    wdContactInfo->setStyleSheet(QStringLiteral("background-color:#F1F5FB;\nborder:none;"));
    splitter->addWidget(left);
    splitter->addWidget(wdContactInfo);

    setStyleSheet(appStyleSheet());
    treeContacts->setModel(&model);
    connect(treeContacts, &MyTreeView::onSelectionChanged, this, &ContactsMainForm::onContactsTreeItemSelected);
    connect(treeContacts, &MyTreeView::doubleClicked, this, &ContactsMainForm::onContactsTreeItemDoubleClicked);
    connect(btnSearch, &QToolButton::pressed, this, &ContactsMainForm::onBtnSearchPressed);
    connect(txtKeyword, &QLineEdit::returnPressed, this, &ContactsMainForm::onBtnSearchPressed);
    connect(treeContacts, &MyTreeView::createContextMenu, this, &ContactsMainForm::contextMenu);

    // Default rule for the store. Only an iOS source that has not been stored yet swaps it for the
    // iOS rule, and that happens before its store is built.
    QSharedPointer<AbsContactCombineRule> rule(new LocalDbCombineRule);
    switch (source_.kind()) {
    case PageSource::Kind::Android:
        store_ = std::make_unique<LocalContactsDb>(source_.storeFile(NodeContacts), rule);
        // An Android page is filled from the phone only when nothing is stored for it yet;
        // otherwise the existing store file is shown as is.
        if (!source_.stored())
            loadAndroid();
        break;
    case PageSource::Kind::IOS:
        if (!source_.stored()) {
            // The tips box comes first, then a fresh read of the iPhone into a store that uses the
            // iOS combine rule.
            showInfoBox(BoxText::rich(tr("IDS_BEFORE_LOAD_IOS_CONTACTS_TIPS")));
            rule.reset(new IOSContactCombineRule);
            store_ = std::make_unique<LocalContactsDb>(source_.storeFile(NodeContacts), rule);
            loadIOS();
        } else {
            store_ = std::make_unique<LocalContactsDb>(source_.storeFile(NodeContacts), rule);
        }
        break;
    case PageSource::Kind::LocalDb:
        store_ = std::make_unique<LocalContactsDb>(source_.storeFile(NodeContacts), rule);
        break;
    case PageSource::Kind::None:
        // No source: the store has an empty path, and the early return skips refreshContacts, so
        // the list stays empty at "Total:0".
        store_ = std::make_unique<LocalContactsDb>(QString(), rule);
        return;
    }
    refreshContacts();
}

ContactsMainForm::~ContactsMainForm() {
    // Guarded because store_ is assigned in the constructor's switch, not in its initializer list.
    if (store_)
        store_->close();
}

void ContactsMainForm::loadAndroid() {
    source_.loadOnce(NodeContacts, [&] {
        try {
            // An existing file is deleted first, so the phone's contacts replace what it held
            // rather than add to it. An exception from the deletion or from the load worker is
            // shown with the store path and counts as a failed load.
            if (QFileInfo::exists(store_->filePath()))
                store_->deleteDatabase();
            return runUnder<AndroidLoadContactsThread>(tr("IDS_LOADING_ANDROID_CONTACTS"), this, store_.get(),
                                                       source_.android());
        } catch (const std::exception& e) {
            showErrorBox(QStringLiteral("remove %1 error. %2").arg(store_->filePath(), QString::fromUtf8(e.what())));
            return false;
        }
    });
}

void ContactsMainForm::loadIOS() {
    source_.loadOnce(NodeContacts, [&] {
        // Unlike loadAndroid, no existing file is deleted here; the worker writes into the store
        // built with the iOS combine rule.
        return runUnder<IOSLoadContactsThread>(tr("Reading the iPhone's contacts..."), this, source_.ios(),
                                               store_.get());
    });
}

void ContactsMainForm::refreshContacts() {
    try {
        // Replaces every row with what the store holds now. If load throws, only an error box is
        // shown, and the rows and count stay as they were.
        QList<pim::_Contact> contacts = store_->load();
        const qsizetype count = contacts.size();
        model.setContacts(contacts);
        lbCount->setText(tr("Total:%1").arg(count));
        // The rows were replaced: the card shows its own copy until the
        // selection changes, but nothing selected means nothing shown.
        wdContactInfo->clear();
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<pim::_Contact> ContactsMainForm::selectedContacts() const {
    QList<pim::_Contact> list;
    // Only column 0 of each selected row is read, so a row counts once however many cells are
    // selected. Nodes with no pointer are skipped, and each contact is copied into the list.
    for (const QModelIndex& index : treeContacts->selectionModel()->selectedRows(0))
        if (auto* node = static_cast<ItemModelContacts::_ContactsItemNode*>(index.internalPointer()))
            list.append(node->contact);
    return list;
}

QList<pim::_Contact> ContactsMainForm::contacts(Rows rows) const {
    // All gives every row. Selected gives the selection even when it is empty. Any other value
    // gives the selection, or every row when nothing is selected: with 5 rows and none selected,
    // all 5 come back.
    QList<pim::_Contact> list = rows == Rows::All ? QList<pim::_Contact>() : selectedContacts();
    return rows == Rows::Selected || !list.isEmpty() ? list : model.rowContacts();
}

void ContactsMainForm::onContactsTreeItemSelected(const QItemSelection& selected, const QItemSelection&) {
    // Only the newly selected range is looked at. A change that only deselects clears the card,
    // even if other rows stay selected; otherwise the first newly selected index is shown.
    if (selected.indexes().isEmpty()) {
        wdContactInfo->clear();
        return;
    }
    auto* node = static_cast<ItemModelContacts::_ContactsItemNode*>(selected.indexes().first().internalPointer());
    if (node)
        wdContactInfo->showContact(&node->contact);
    else
        wdContactInfo->clear();
}

void ContactsMainForm::onContactsTreeItemDoubleClicked(const QModelIndex& index) {
    // Double-click editing is off for every Android page, even a connected one, and for any source
    // editable() rejects; that leaves a local database or a connected iOS device.
    if (source_.kind() == PageSource::Kind::Android || !editable())
        return;
    if (auto* node = static_cast<ItemModelContacts::_ContactsItemNode*>(index.internalPointer()))
        editContact(node->contact);
}

bool ContactsMainForm::rowMatches(int row, const QString& keyword) const {
    const auto* node = static_cast<ItemModelContacts::_ContactsItemNode*>(model.index(row, 0).internalPointer());
    if (!node)
        return false;
    const pim::_Contact& c = node->contact;
    // Case-insensitive substring match: first the full name, then every key from searchedFields on
    // every entity of each listed kind. A kind the contact lacks yields an empty list.
    if (c.fullName.contains(keyword, Qt::CaseInsensitive))
        return true;
    for (const auto& [kind, keys] : searchedFields())
        for (const pim::_Entity& e : c.entities.value(kind))
            for (const QString& key : keys)
                if (e.text(key).contains(keyword, Qt::CaseInsensitive))
                    return true;
    return false;
}

void ContactsMainForm::onBtnSearchPressed() {
    // Surrounding spaces are dropped, and an empty or blank keyword does nothing.
    const QString keyword = txtKeyword->text().trimmed();
    if (keyword.isEmpty())
        return;
    const int rows = model.rowCount();
    const QModelIndex current = treeContacts->currentIndex();
    // The search starts just below the current row and wraps around. With 10 rows and row 7
    // current, rows 8–9 are scanned, then 0–7, so the current row is tried last. With no current
    // row, only 0–9 are scanned once.
    const int start = current.isValid() ? current.row() + 1 : 0;
    auto scan = [&](int from, int to) {
        for (int r = from; r < to; ++r)
            if (rowMatches(r, keyword)) {
                treeContacts->setCurrentIndex(model.index(r, 0));
                return true;
            }
        return false;
    };
    // The wrap-around pass is skipped when start is 0, because the first pass already covered
    // every row.
    if (scan(start, rows) || (start > 0 && scan(0, start)))
        return;
    showInfoBox(tr("IDS_CAN_NOT_FOUNDCONTACT_KEYWORD_%0").arg(keyword));
}

void ContactsMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = width();
    // The list side gets 60% of the width and the card 40%. Within the list, c is that 60% less 23
    // pixels: column 0 gets 40% of c and columns 1–3 get 20% each. At width 1000, c is 577, so
    // column 0 is 230 and the others 115.
    splitter->setSizes({int(w * 0.6), int(w * 0.4)});
    const double c = w * 0.6 - 23;
    QHeaderView* header = treeContacts->header();
    header->resizeSection(0, int(c * 0.4));
    for (int s = 1; s <= 3; ++s)
        header->resizeSection(s, int(c * 0.2));
}

QList<PageCommand> ContactsMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    const bool android = kind == PageSource::Kind::Android;
    const bool local = kind == PageSource::Kind::LocalDb;
    // A stored iPhone offers nothing: no action may reach a missing connection.
    const bool editing = local || (kind == PageSource::Kind::IOS && source_.connected());
    // The two transfer-to-iPhone commands are shown on their sources but stay disabled unless the
    // page has an iOS target.
    const bool iPhone = source_.hasTarget(PageSource::Kind::IOS);
    // Adapts a member that takes a contact list into a Rows callback. The list is resolved by
    // contacts(rows) at the moment the command runs.
    const auto on = [this](void (ContactsMainForm::*op)(const QList<pim::_Contact>&)) {
        return [this, op](Rows rows) { (this->*op)(contacts(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/save-to-database.png", on(&ContactsMainForm::backupContacts))
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_CONTACTS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_CONTACTS"))
            .offeredIf(android),
        PageCommand(":res/a2i.png", on(&ContactsMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_MI_TOOLBAR_TRANSFER_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_MI_TRANSFER_A2I"))
            .enabledIf(iPhone)
            .offeredIf(android),
        PageCommand(":res/db2i.png", on(&ContactsMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(local),
        PageCommand(":res/mi_export-sms.png", on(&ContactsMainForm::exportContacts))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_CONTACTS"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_CONTACTS"))
            .offeredIf(android || local),
        PageCommand(":res/mi_print.png", on(&ContactsMainForm::printContacts))
            .at(Place::Toolbar, "miToolbarPrint", tr("IDS_MI_TOOLBAR_PRINT_CONTACTS"))
            .at(Place::RowMenu, "miPrint", tr("IDS_MI_PRINT"))
            .offeredIf(android || local),
        PageCommand(":res/new_ct.png",
                    [this](Rows) {
                        // A default-constructed contact goes through editContact, which treats an
                        // id of 0 as a new contact.
                        pim::_Contact contact;
                        editContact(contact);
                    })
            .at(Place::Toolbar, "miAdd", tr("IDS_MI_NEW_CONTACT"))
            .offeredIf(editing),
        PageCommand(":res/import.png", [this](Rows) { importContacts(); })
            .at(Place::Toolbar, "miImport", tr("IDS_MI_IMPORT"))
            .offeredIf(editing),
        PageCommand(":res/edit.png", [this](Rows) { editCurrentContact(); })
            .at(Place::RowMenu, "miEdit", tr("IDS_MI_EDIT"))
            .offeredIf(editing),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        const QList<pim::_Contact> selected = selectedContacts();
                        // On SelectedOrAll with nothing selected, the whole store is emptied.
                        // Otherwise only the selection is deleted, and an empty selection makes
                        // deleteContacts return without asking.
                        if (rows == Rows::SelectedOrAll && selected.isEmpty())
                            deleteAllContacts();
                        else
                            deleteContacts(selected);
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_CONTACTS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(editing),
    } + unofferedTransfers(on(&ContactsMainForm::transferToIOS), on(&ContactsMainForm::transferToAndroid));
}

void ContactsMainForm::contextMenu() {
    // The row menu opens only over a selection; an empty selection shows nothing.
    if (!selectedContacts().isEmpty())
        showContextMenu(Place::RowMenu);
}

void ContactsMainForm::backupContacts(const QList<pim::_Contact>& list) {
    // Copies the given contacts into a local database through the shared backup flow, with a fresh
    // LocalDbCombineRule for that database.
    transferflow::toLocalDb<LocalContactsDb, BackupContactsThread>(
        this, source_, NodeContacts, tr("IDS_TITLE_BACKUPING_CONTACTS"), list,
        QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
}

void ContactsMainForm::exportContacts(const QList<pim::_Contact>& list) {
    // codes and suffixes run parallel to filters by index. HTML and Word share code 4 and differ
    // only in the suffix.
    static const int codes[] = {1, 2, 3, 4, 4, 5};
    static const char* const suffixes[] = {".vcf", ".csv", ".txt", ".html", ".doc", ".pdf"};
    const QStringList filters = {tr("VCard Files(*.vcf)"), tr("CSV Files(*.csv)"), tr("Text Files(*.txt)"),
                                 tr("HTML files(*.html)"), tr("Word files(*.doc)"), tr("PDF files(*.pdf)")};
    const QString proposed = QDir::home().filePath(
        QStringLiteral("contacts(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    QString selected;
    const QString answer = askSaveFileName(this, QString(), proposed, filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    // The chosen filter's index selects both the export code and the default suffix. A filter not
    // in the list ends the export.
    const int pick = int(filters.indexOf(selected));
    if (pick < 0)
        return;
    // A suffix is appended only when the typed name has none. With the CSV filter, "list" becomes
    // "list.csv" with code 2, but "list.txt" keeps its own suffix and is still written as CSV.
    const QString path = confirmExportPath(
        answer, QFileInfo(answer).suffix().isEmpty() ? answer + QLatin1String(suffixes[pick]) : answer,
        tr("IDS_FILE_%1_EXISTS_REPLACE"));
    // An empty path from the confirmation step ends the export before any worker runs.
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_STARTING_EXPORT_CONTACTS_TO_FILE"), this);
    // The worker gets the list, the export code for the chosen filter, and the path.
    ExportToFileThread thread(list, codes[pick], path, &form, this);
    runWorker(form, thread);
}

void ContactsMainForm::printContacts(const QList<pim::_Contact>& list) {
    // The whole list given by the command goes to the printer.
    ContactsPrinter printer(this);
    printer.print(list);
}

void ContactsMainForm::importContacts() {
    if (!editable())
        return;
    const QStringList filters = {tr("VCard Files(*.vcf)"), tr("CSV Files(*.csv)")};
    QString selected;
    const QString path =
        askOpenFileName(this, QString(), QDir::homePath(), filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    // vCard maps to 1 and CSV to 2. A filter not in the list gives indexOf -1, so kind is 0 and
    // the import stops.
    const int kind = int(filters.indexOf(selected)) + 1;
    if (kind < 1)
        return;
    ProgressForm readForm(tr("IDS_LOADING_CONTACTS_FROM_FILE"), nullptr);
    ImportContactsToLocalThread reader(path, kind, &readForm, this);
    // Stops when the read worker fails; an empty result is reported as a warning instead.
    if (!runWorker(readForm, reader))
        return;
    if (reader.contacts().isEmpty()) {
        showWarningBox(tr("IDS_FOUND_NO_CONTACTS_IN_THE_FILE"));
        return;
    }
    const QList<pim::_Contact> imported = reader.contacts();
    // The file's contacts go to the connected phone (which also updates the store) or, on a local
    // database, straight into the store.
    if (source_.kind() == PageSource::Kind::Android) {
        ProgressForm form(tr("IDS_TRANSFERING_CONTACTS_TO_ANDROID"), this);
        AndroidRestoreContactsThread thread(source_.android(), &imported, store_.get(), &form, this);
        runWorker(form, thread);
    } else if (source_.kind() == PageSource::Kind::IOS) {
        ProgressForm form(tr("IDS_TRANSFERING_CONTACTS_TO_IOS"), this);
        IOSRestoreContactsThread thread(source_.ios(), store_.get(), imported, &form, this);
        runWorker(form, thread);
    } else {
        ProgressForm form(tr("IDS_TITLE_BACKUPING_CONTACTS"), this);
        BackupContactsThread thread(store_.get(), imported, &form, this);
        runWorker(form, thread);
    }
    // The list is reloaded after whichever write ran, whatever its worker returned.
    refreshContacts();
    localDbChanged(source_);
}

void ContactsMainForm::editCurrentContact() {
    const QModelIndex current = treeContacts->currentIndex();
    // Uses the current index rather than the selection, so with several rows selected only the
    // focused one opens. The node's own contact is passed by reference.
    if (auto* node = static_cast<ItemModelContacts::_ContactsItemNode*>(current.internalPointer()))
        editContact(node->contact);
}

bool ContactsMainForm::editable() const {
    // A local database is always editable; a device page only while its device is connected.
    return source_.kind() == PageSource::Kind::LocalDb || source_.connected();
}

bool ContactsMainForm::sendToDevice(pim::_Contact* edited, const QList<ContactChange>& changes,
                                    const QList<pim::_Contact>& deleted) {
    // A null edited means a deletion, and only the deleted list matters; otherwise the edited
    // contact and its changes are sent.
    const bool deleting = !edited;
    if (source_.kind() == PageSource::Kind::Android) {
        ProgressForm form(deleting ? tr("IDS_DELETING_CONTACTS_FROM_ANDROID") : tr("IDS_SENGING_CHANGES_TO_ANDROID_DEVICE"),
                          this);
        AndroidSendChangesThread thread(source_.android(), store_.get(), &form, this);
        // The Android worker takes either the deletions or the edit, never both.
        if (deleting)
            thread.setDeletedContacts(deleted);
        else
            thread.setChanges(edited, changes);
        return runWorker(form, thread);
    }
    if (source_.kind() == PageSource::Kind::IOS) {
        ProgressForm form(deleting ? tr("IDS_DELETING_CONTACTS_FROM_IOS") : tr("IDS_SENGING_CHANGES_TO_IOS_DEVICE"),
                          this);
        // The iOS worker takes the edit, its changes and the deleted list together.
        IOSSendChangesThread thread(&form, source_.ios(), store_.get(), edited, changes, deleted);
        return runWorker(form, thread);
    }
    // Any source other than Android or iOS has no device to reach, so this counts as success.
    return true;
}

bool ContactsMainForm::editContact(pim::_Contact& contact) {
    if (!editable())
        return false;
    // An id of 0 means a new contact. Only then does the dialog get the store.
    const bool isNew = contact.id == 0;
    EditContactForm dialog(&contact, isNew ? store_.get() : nullptr, nullptr);
    // Only a dialog result of 1 goes on; any other result leaves the store untouched.
    if (execDialog(dialog) != 1)
        return false;
    // The dialog turns its fields into changes using the store's combine rule. No changes means
    // nothing is written and false is returned.
    QList<ContactChange> changes = dialog.getChanges(store_->rule().data(), contact);
    if (changes.isEmpty())
        return false;
    // Changes are applied to a copy, so the caller's contact stays as it was when applyChanges
    // fails or throws.
    pim::_Contact working = contact;
    try {
        if (!applyChanges(working, changes, isNew)) {
            // The device refused the changes; the rows are reloaded from the store.
            refreshContacts();
            return false;
        }
        // Reloaded so the row and card show the contact as stored, with the ids the store and
        // device gave it.
        const pim::_Contact stored = store_->loadContact(working.id);
        if (isNew) {
            auto* node = model.addContact(stored);
            lbCount->setText(tr("Total:%1").arg(model.rowCount()));
            treeContacts->setCurrentIndex(model.indexOfNode(node));
            wdContactInfo->showContact(&node->contact);
            localDbChanged(source_);
        } else {
            // When the caller passed a node's contact, as editCurrentContact does, this assignment
            // updates that row in place, and the repaint below shows it.
            contact = stored;
            treeContacts->viewport()->update();
            wdContactInfo->showContact(&stored);
        }
        return true;
    } catch (const std::exception& e) {
        showErrorBox(e);
        return false;
    }
}

bool ContactsMainForm::applyChanges(pim::_Contact& working, QList<ContactChange>& changes, bool isNew) {
    TransactionGuard tx(*store_);
    if (isNew) {
        for (const ContactChange& c : changes)
            if (c.kind == pim::ENTITY_NAME && c.action == ContactChange::ACTION_ADDED) {
                // A new contact takes its full name from the first added name change before it is
                // inserted. The loop below inserts data under working.id once insertContact has
                // run.
                working.fullName = pim::fullName(c.entity);
                break;
            }
        store_->insertContact(working);
    }
    // By reference: an added row's new id goes to the device with it, so
    // the id the device gives back lands on that row.
    for (ContactChange& c : changes) {
        // Updates and deletes go by the entity's own id. Every other action, added included,
        // inserts a row under the contact.
        if (c.action == ContactChange::ACTION_UPDATED)
            store_->updateData(c.kind, c.entity);
        else if (c.action == ContactChange::ACTION_DELETED)
            store_->deleteData(c.entity.id);
        else
            store_->insertData(working.id, c.kind, c.entity);
        // A name added to a contact that had none names it, as a changed one does.
        if (c.kind == pim::ENTITY_NAME && c.action != ContactChange::ACTION_DELETED &&
            working.fullName != pim::fullName(c.entity)) {
            working.fullName = pim::fullName(c.entity);
            store_->updateContact(working);
        }
    }
    if (source_.connected()) {
        // The device is sent the contact as the store now holds it, together with the changes
        // whose added rows carry their new ids.
        working = store_->loadContact(working.id);
        if (!sendToDevice(&working, changes, {}))
            return false;
    }
    tx.commit();
    return true;
}

void ContactsMainForm::deleteContacts(const QList<pim::_Contact>& list) {
    // An empty list returns before the confirmation question is asked.
    if (list.isEmpty() || !editable() || !askQuestion(tr("IDS_CONFIRM_DEL_SEL_CONTACTS")))
        return;
    // The store deletions and the device send run as one unit, and false from either ends here
    // without refreshing the list.
    if (!deleteInOneTransaction(*store_, [&] {
            for (const pim::_Contact& c : list)
                store_->deleteContact(c.id);
            return sendToDevice(nullptr, {}, list);
        }))
        return;
    refreshContacts();
    localDbChanged(source_);
    showInfoBox(tr("IDS_REMOVE_CONTACTS_SUC"));
}

void ContactsMainForm::deleteAllContacts() {
    // Emptying everything is allowed only on a local database. On a device page, the user is told
    // to select contacts instead, and only when the device could take the edit.
    if (source_.kind() != PageSource::Kind::LocalDb) {
        if (editable())
            showWarningBox(tr("IDS_PLEASE_SEL_CONTACTS_TO_DELETE_FROM_DEVICE"));
        return;
    }
    // The helper asks for confirmation and reports success itself. A false result means nothing to
    // reload.
    if (!deleteWholeStore(*store_, tr("IDS_CONFIRM_DEL_ALL_CONTACTS"), tr("IDS_DEL_ALL_CONTACTS_SUC")))
        return;
    refreshContacts();
    localDbChanged(source_);
}

void ContactsMainForm::transferToIOS(const QList<pim::_Contact>& list) {
    // Syncs with the iPhone: its contacts are read first, then the list is restored to it.
    transferflow::toIPhoneBySync<LocalContactsDb, IOSLoadContactsThread, IOSRestoreContactsThread>(
        this, source_, NodeContacts, tr("Reading the iPhone's contacts..."), tr("IDS_TRANSFERING_CONTACTS_TO_IOS"),
        list, QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
}

void ContactsMainForm::transferToAndroid(const QList<pim::_Contact>& list) {
    transferflow::toAndroid<LocalContactsDb>(
        this, source_, NodeContacts, tr("IDS_TRANSFERING_CONTACTS_TO_ANDROID"), this,
        [&](AndroidDevice* phone, LocalContactsDb* store, ProgressForm* form) {
            // The factory is called during toAndroid, so capturing list by reference stays within
            // its lifetime.
            return std::make_unique<AndroidRestoreContactsThread>(phone, &list, store, form, this);
        },
        QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
}
