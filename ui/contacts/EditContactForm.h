#pragma once
// The modal dialog in which a contact is created or edited. After it was
// accepted, getChanges turns the edit into change records against the
// contact it was opened with: only what the user changed is reported.
#include "core/Contact.h"
#include "core/ContactChange.h"
#include "gui/WinMovable.h"

#include <QDialog>
#include <QList>

class AbsContactCombineRule;
class ContactEditor;
class LocalContactsDb;
class QLabel;
class QPushButton;

class EditContactForm : public QDialog {
    Q_OBJECT
public:
    // contact fills the editor (may be null); contactsDb, when set, refuses a
    // full name the store already holds (for a new contact).
    EditContactForm(const pim::_Contact* contact, LocalContactsDb* contactsDb, QWidget* parent = nullptr);
    ~EditContactForm() override;

    // The edit as change records, in order: the name; added and updated rows
    // kind by kind; deleted rows kind by kind. Absent and empty values are
    // equal here, so Apply without a change gives an empty list; entities the
    // editor does not show (groups, second photo, ...) are never deleted.
    QList<ContactChange> getChanges(const AbsContactCombineRule* rule, const pim::_Contact& source) const;

    QLabel* lbTitle = nullptr;
    ContactEditor* wdEditContact = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected slots:
    void onBtnSavePressed();
    void onBtnCancelPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LocalContactsDb* contactsDb;
    WinMovable movable_;
};
