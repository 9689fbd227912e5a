#pragma once
// The contacts page of a phone, an iOS device or a local database: the
// contact list with its count and search, the contact card, and the page's
// actions (backup, export, print, import, add, edit, delete). Every action
// runs on the GUI thread and keeps the user out by its modal dialogs.
#include "core/ContactChange.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/contacts/ItemModelContacts.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QItemSelection>
#include <memory>

class AndroidDevice;
class ContactDisplayer;
class IOSDevice;
class LocalContactsDb;
class MyTreeView;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;

class ContactsMainForm : public AbsMainForm {
    Q_OBJECT
public:
    ContactsMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                     QWidget* parent = nullptr);
    ~ContactsMainForm() override;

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

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Source { Android, IOS, LocalDb, Other };
    Source sourceKind() const;
    AndroidDevice* androidDevice() const;
    IOSDevice* iosDevice() const;
    bool isConnectedDevice() const;
    QList<pim::_Contact> contacts(Rows rows) const;
    void loadAndroid();
    void loadIOS();
    // Sends the store's open transaction's changes to a connected device;
    // true when there is none to send to or it accepted them.
    bool sendToDevice(pim::_Contact* edited, const QList<ContactChange>& changes,
                      const QList<pim::_Contact>& deleted);
    void transferToIOS(const QList<pim::_Contact>& list);
    void transferToAndroid(const QList<pim::_Contact>& list);
    // Writes changes of working into the store and sends them to a connected
    // device, in one transaction kept only when the device took them; false
    // when it refused them. Throws std::exception.
    bool applyChanges(pim::_Contact& working, QList<ContactChange>& changes, bool isNew);
    // Edits reach a local database or a connected device, never a stored one.
    bool editable() const;
    void backupContacts(const QList<pim::_Contact>& list);
    void exportContacts(const QList<pim::_Contact>& list);
    void printContacts(const QList<pim::_Contact>& list);
    void importContacts();
    // Edits the current row, also when several rows are selected.
    void editCurrentContact();
    void deleteContacts(const QList<pim::_Contact>& list);
    void deleteAllContacts();
    bool rowMatches(int row, const QString& keyword) const;

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    std::unique_ptr<LocalContactsDb> store_;
};
