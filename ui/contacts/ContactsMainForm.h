#pragma once
// The contacts page of a phone, an iOS device or a local database: the
// contact list with its count and search, the contact card, and the page's
// actions (backup, export, print, import, add, edit, delete). Every action
// runs on the GUI thread and keeps the user out by its modal dialogs.
#include "core/ContactChange.h"
#include "ui/contacts/ItemModelContacts.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageActions.h"
#include "ui/pagebase/PageSource.h"

#include <QItemSelection>
#include <memory>

class ContactDisplayer;
class LocalContactsDb;
class MyTreeView;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;

class ContactsMainForm : public AbsMainForm {
    Q_OBJECT
public:
    explicit ContactsMainForm(const PageSource& source, QWidget* parent = nullptr);
    ~ContactsMainForm() override;

    QList<QAction*> toolbarActions() override;
    // The entries of the tool bar and of the context menu for this source.
    QList<PageAction> toolbarEntries() const;
    QList<PageAction> contextEntries() const;

    QList<pim::_Contact> selectedContacts() const;
    void refreshContacts();
    // Adds (id 0) or edits one contact; true when it was stored.
    bool editContact(pim::_Contact& contact);

    LocalContactsDb* store() const { return store_.get(); }
    ItemModelContacts model;

    QSplitter* splitter = nullptr;
    QLineEdit* txtKeyword = nullptr;
    QToolButton* btnSearch = nullptr;
    MyTreeView* treeContacts = nullptr;
    QLabel* lbCount = nullptr;
    ContactDisplayer* wdContactInfo = nullptr;

public slots:
    void onContactsTreeItemSelected(const QItemSelection& selected, const QItemSelection& deselected);
    void onContactsTreeItemDoubleClicked(const QModelIndex& index);
    void onBtnSearchPressed();
    void contextMenu();
    void miBackup();
    void miToolbarBackup();
    void miExport();
    void miToolbarExport();
    void miPrint();
    void miToolbarPrint();
    void miAdd();
    void miEdit();
    void miImport();
    void miDelete();
    void miToolbarDelete();
    void miA2I();
    void miToolbarA2I();
    void miA2A();
    void miToolbarA2A();
    void miI2I();
    void miToolbarI2I();
    void miI2A();
    void miToolbarI2A();
    void miDB2I();
    void miToolbarDB2I();
    void miDB2A();
    void miToolbarDB2A();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<pim::_Contact> toolbarList() const;
    void loadAndroid();
    void loadIOS();
    // Sends the store's open transaction's changes to a connected device;
    // true when there is none to send to or it accepted them.
    bool sendToDevice(pim::_Contact* edited, const QList<ContactChange>& changes,
                      const QList<pim::_Contact>& deleted);
    void transferToIOS(const QList<pim::_Contact>& list);
    void transferToAndroid(const QList<pim::_Contact>& list);
    // Edits reach a local database or a connected device, never a stored one.
    bool editable() const;
    void backupContacts(const QList<pim::_Contact>& list);
    void exportContacts(const QList<pim::_Contact>& list);
    void printContacts(const QList<pim::_Contact>& list);
    bool rowMatches(int row, const QString& keyword) const;

    PageSource source_;
    std::unique_ptr<LocalContactsDb> store_;
};
