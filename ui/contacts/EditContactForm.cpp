/*
 * Apply checks the name and, when a store is given, that the full name is not taken, then accepts
 * the dialog. Afterwards getChanges compares the editor's rows with the contact the dialog was
 * opened with. The name is compared on its name keys and each shown kind on the keys the combine
 * rule gives. A second pass then deletes stored rows the editor no longer returns. The rule's
 * identity keys decide whether a row is empty, and its compare keys decide whether a row changed.
 */
#include "EditContactForm.h"

#include "AddrEntitiesEditor.h"
#include "ContactEditor.h"
#include "DateEntitiesEditor.h"
#include "GenericEntitiesEditor.h"
#include "IMEntitiesEditor.h"
#include "localdb/AbsContactCombineRule.h"
#include "localdb/LocalContactsDb.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

namespace {

// Equal on every key as text: an absent key reads as empty text, and a type
// code written as a number equals its decimal text.
bool sameValues(const pim::_Entity& a, const pim::_Entity& b, const QStringList& keys) {
    // Example: an int 2 and the text "2" compare equal, since both become "2". A key missing on
    // one side and holding "" on the other is also equal, because an invalid QVariant converts to
    // empty text.
    for (const QString& key : keys) {
        const QVariant va = a.data.value(key), vb = b.data.value(key);
        // When either side is a byte array, both sides are compared as bytes instead of as text.
        if (va.typeId() == QMetaType::QByteArray || vb.typeId() == QMetaType::QByteArray) {
            if (va.toByteArray() != vb.toByteArray())
                return false;
        } else if (va.toString() != vb.toString()) {
            return false;
        }
    }
    return true;
}

// Only these keys are compared against the stored name, so a change to any other key of the name
// entity does not count as an update.
const QStringList kNameParts = {QStringLiteral("data5"), QStringLiteral("data2"), QStringLiteral("data4"),
                                QStringLiteral("data3"), QStringLiteral("data6")};

}  // namespace

EditContactForm::EditContactForm(const pim::_Contact* contact, LocalContactsDb* contactsDb, QWidget* parent)
    : QDialog(parent), contactsDb(contactsDb), movable_(this) {
    setObjectName(QStringLiteral("EditContactForm"));
    resize(500, 660);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(12, 12, 12, 12);
    lbTitle = new QLabel(this);
    lbTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbTitle->setMinimumHeight(25);
    lbTitle->setTextFormat(Qt::PlainText);
    layout->addWidget(lbTitle);
    wdEditContact = new ContactEditor(this);
    wdEditContact->setObjectName(QStringLiteral("wdEditContact"));
    layout->addWidget(wdEditContact);
    auto* buttons = new QWidget(this);
    buttons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnSave = new QPushButton(tr("Apply"), buttons);
    btnCancel = new QPushButton(tr("Cancel"), buttons);
    row->addWidget(btnSave);
    row->addWidget(btnCancel);
    layout->addWidget(buttons);
    setWindowTitle(tr("新增联系人"));

    // The window is frameless and has no system title bar, so lbTitle repeats the window title
    // inside the dialog.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setStyleSheet(appStyleSheet());
    // Both buttons are connected to pressed, so their handlers run when the mouse button goes
    // down, not when it is released.
    connect(btnSave, &QPushButton::pressed, this, &EditContactForm::onBtnSavePressed);
    connect(btnCancel, &QPushButton::pressed, this, &EditContactForm::onBtnCancelPressed);
    if (contact) {
        wdEditContact->setContact(*contact);
        setWindowTitle(contact->fullName.isEmpty() ? tr("IDS_NEW_CONTACT")
                                                   : tr("IDS_EDIT_CONTACT_%1").arg(contact->fullName));
    }
    lbTitle->setText(windowTitle());
}

EditContactForm::~EditContactForm() = default;

void EditContactForm::onBtnSavePressed() {
    const ContactEditor::_NameFields& name = wdEditContact->nameFields;
    // Both fields are trimmed, so a name made only of spaces is refused; a first or a last name
    // alone is enough.
    if (name.first->text().trimmed().isEmpty() && name.last->text().trimmed().isEmpty()) {
        showWarningBox(tr("IDS_ENTER_FIRSTNAME_OR_LASTNAME"));
        return;
    }
    // Without a store the duplicate check is skipped. With one, any non-zero id found for the
    // composed full name refuses the save.
    if (contactsDb) {
        const QString fullName = pim::fullName(name.toEntity());
        qint64 found = 0;
        try {
            found = contactsDb->findContactByFullName(fullName);
        } catch (const std::exception& e) {
            // If the lookup fails, the error is shown and the dialog stays open, so nothing is
            // accepted on an unknown result.
            showErrorBox(e);
            return;
        }
        if (found != 0) {
            showWarningBox(tr("IDS_CONTACT_NAME_%1_EXIST").arg(fullName));
            return;
        }
    }
    accept();
}

void EditContactForm::onBtnCancelPressed() {
    if (askQuestion(tr("IDS_CANCEL_EDIT_CONTACT_WILL_LOST_CHANGES_CONTINUE")))
        reject();
}

void EditContactForm::keyPressEvent(QKeyEvent* event) {
    // Only Escape and the keypad Enter key are swallowed, so neither of them closes or accepts the
    // dialog. Return and every other key still go to QDialog's handling.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

QList<ContactChange> EditContactForm::getChanges(const AbsContactCombineRule* rule,
                                                 const pim::_Contact& source) const {
    QList<ContactChange> changes;
    const ContactEditor& ed = *wdEditContact;
    const pim::_Entity name = ed.nameFields.toEntity();
    const QList<pim::_Entity> storedNames = source.entities.value(pim::ENTITY_NAME);
    // A contact without a stored name gets its name as an addition even when every name field is
    // blank; unlike the rows below, the name is not checked for emptiness.
    if (storedNames.isEmpty()) {
        qDebug("action=ACTION_ADDED, type=pim::ENTITY_NAME");
        changes.append({pim::ENTITY_NAME, ContactChange::ACTION_ADDED, name});
    } else if (!sameValues(name, storedNames.first(), kNameParts)) {
        qDebug("action=ACTION_UPDATED, type=pim::ENTITY_NAME, _id=%lld", static_cast<long long>(name.id));
        changes.append({pim::ENTITY_NAME, ContactChange::ACTION_UPDATED, name});
    }

    const QString t = QStringLiteral("data2"), l = QStringLiteral("data3"), v = QStringLiteral("data1");
    QMap<int, QList<pim::_Entity>> edited;
    // No photo row is built when the picture is empty, which lets the deletion pass below remove
    // the stored photo.
    if (!ed.photoFields.picture.isEmpty())
        edited[pim::ENTITY_PHOTO] = {ed.photoFields.toEntity()};
    edited[pim::ENTITY_PHONE] = ed.phoneEditor->entities(t, l, v);
    edited[pim::ENTITY_EMAIL] = ed.emailEditor->entities(t, l, v);
    // Each single-valued kind always yields one entity, even a blank one; blank entities are then
    // dropped by the empty check below.
    edited[pim::ENTITY_NICKNAME] = {ed.nicknameFields.toEntity()};
    edited[pim::ENTITY_EVENT] = ed.eventEditor->entities(t, l, v);
    edited[pim::ENTITY_IM] = ed.imEditor->entities();
    edited[pim::ENTITY_NOTE] = {ed.noteFields.toEntity()};
    edited[pim::ENTITY_ORGANIZATION] = {ed.organizationFields.toEntity()};
    edited[pim::ENTITY_RELATION] = ed.relationEditor->entities(t, l, v);
    edited[pim::ENTITY_ADDRESS] = ed.addressEditor->entities();
    edited[pim::ENTITY_WEBSITE] = ed.websiteEditor->entities(t, l, v);

    // seen holds the ids of rows kept with a stored id. Any stored row whose id is missing from
    // seen is reported as deleted in the second pass.
    QSet<qint64> seen;
    // QMap iterates in ascending kind order, and that order sets the order of the added and
    // updated records.
    for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
        const int kind = it.key();
        const QStringList identity = rule->identityFields(kind);
        const QStringList compare = rule->compareFields(kind);
        const QList<pim::_Entity> stored = source.entities.value(kind);
        for (const pim::_Entity& e : it.value()) {
            // A row emptied on its identity keys is neither added nor kept. Its id never enters
            // seen, so a stored row cleared in the editor ends up deleted.
            if (AbsContactCombineRule::isEmptyEntity(e, identity)) {
                qDebug("EditContactForm::getChanges, Empty Entity: type=%d, _id=%lld", kind,
                       static_cast<long long>(e.id));
                continue;
            }
            // A row with id 0 has no stored counterpart, so it is reported as added.
            if (e.id == 0) {
                qDebug("action=ACTION_ADDED, type=%d", kind);
                changes.append({kind, ContactChange::ACTION_ADDED, e});
                continue;
            }
            seen.insert(e.id);
            // This is a linear search for the stored row with the same id. An id with no stored
            // match stays in seen but reports no change.
            for (const pim::_Entity& s : stored) {
                if (s.id != e.id)
                    continue;
                if (!sameValues(e, s, compare)) {
                    qDebug("action=ACTION_UPDATED, type=%d, _id=%lld", kind, static_cast<long long>(e.id));
                    changes.append({kind, ContactChange::ACTION_UPDATED, e});
                }
                break;
            }
        }
    }

    // Only what the editor shows can have been removed in it: every row of
    // the multi-valued kinds, the first of the single-valued ones.
    for (auto it = source.entities.cbegin(); it != source.entities.cend(); ++it) {
        const int kind = it.key();
        // Photo is checked even when no photo row was built; this is how an emptied picture
        // deletes the stored photo. Kinds the editor does not build are skipped entirely.
        if (!edited.contains(kind) && kind != pim::ENTITY_PHOTO)
            continue;
        const bool single = kind == pim::ENTITY_PHOTO || kind == pim::ENTITY_NICKNAME || kind == pim::ENTITY_NOTE ||
                            kind == pim::ENTITY_ORGANIZATION;
        const QList<pim::_Entity>& stored = it.value();
        // For a single-valued kind only index 0 is checked: with two stored notes, only the first
        // can be deleted. An empty stored list runs no iteration.
        for (int i = 0; i < (single ? qMin<qsizetype>(1, stored.size()) : stored.size()); ++i) {
            if (seen.contains(stored[i].id))
                continue;
            qDebug("action=ACTION_DELETED, type=%d, _id=%lld", kind, static_cast<long long>(stored[i].id));
            changes.append({kind, ContactChange::ACTION_DELETED, stored[i]});
        }
    }
    return changes;
}
