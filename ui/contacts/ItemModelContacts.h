#pragma once
// The contact list of the contacts page: one row per contact (name, main
// phone, first e-mail, first address) with a small photo. GUI thread only.
#include "core/Contact.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelContacts : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _ContactsItemNode : _ItemNode {
        explicit _ContactsItemNode(const pim::_Contact& contact) : _ItemNode(0, {}, nullptr), contact(contact) {}
        pim::_Contact contact;
    };

    enum Column { Name, Phone, EMail, Address, ColumnCount };

    explicit ItemModelContacts(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sorts list in place by full name (UTF-16 code units) and shows it;
    // contacts then shares the sorted list.
    void setContacts(QList<pim::_Contact>& list);
    // Appends a row for a contact just created, after the sorted rows;
    // contacts is not changed.
    _ContactsItemNode* addContact(const pim::_Contact& contact);

    // The contacts last given to setContacts, in display order.
    QList<pim::_Contact> contacts;
    // The contacts of the rows as they stand, added and edited ones
    // included, in display order.
    QList<pim::_Contact> rowContacts() const;

    // The phone shown in the Phone column: the first mobile (type 2), else
    // the first phone; invalid when there is none.
    static QVariant mainPhone(const pim::_Contact& contact);
    // The contact's photo (or the empty-contact picture) 18 pixels wide.
    static QPixmap photoIcon(const pim::_Contact& contact);

private:
    QVariant cellText(const pim::_Contact& contact, int column) const;
};
