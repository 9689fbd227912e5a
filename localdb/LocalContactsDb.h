#pragma once
#include "AbsContactCombineRule.h"
#include "AbsLocalDb.h"
#include "IContactsDb.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// The contacts file "contacts.db" of a local database or device cache folder:
// tables contact_group, contact and data (one row per pim::_Entity, filed
// under its kind in column type). Each kind stores a fixed set of data
// columns (columnSet); keys outside it are not kept. A photo row's data4 is
// always pim::photoHash of its data15 bytes.
//
// Used by one thread at a time. Every operation opens the file lazily and
// throws std::exception on failure; count() yields 0 instead.
// Merging consults the combine rule given at construction (shared).
class LocalContactsDb : public AbsLocalDb, public IContactsDb {
public:
    LocalContactsDb(const QString& path, QSharedPointer<AbsContactCombineRule> rule);
    ~LocalContactsDb() override;

    void open() override;
    void createDatabase();
    void ensureOpen() { AbsLocalDb::ensureOpen(); }
    // Closes the connection when open and removes the file, ignoring the outcome.
    void discardDatabase();

    // Number of contact rows.
    qint64 count() noexcept;
    // Every contact that has at least one data row, with all its entities,
    // sorted by full name (UTF-16 code units).
    QList<pim::_Contact> load() override;
    // The contact with all its entities, or a default contact (id 0).
    pim::_Contact loadContact(qint64 id);
    // The first contact whose full name equals name, ASCII letters in any
    // case ("%" and "_" in name are literal); 0 when there is none.
    qint64 findContactByFullName(const QString& name);
    // Every group, ordered by name.
    QList<pim::_Group> loadGroups();

    // Plain insertion. Sets the record's id to the new row's id. insertData
    // stores the kind's columns (missing keys as empty text, which are then
    // added to the entity) and sets a photo's data4 to the stored hash; a
    // kind outside 1 to 13 throws std::runtime_error.
    void insertContact(pim::_Contact& contact);
    void insertData(qint64 contactId, int kind, pim::_Entity& entity);
    // The id of the group named name (ASCII case ignored), created when missing.
    qint64 insertGroup(const QString& name);
    // Replaces every group membership of the contact by one; returns it.
    pim::_Entity setContactGroup(qint64 contactId, qint64 groupId, const QString& name);

    // Decides whether and how one incoming entity is written against the
    // stored contact's list of that kind; fills target and returns true when
    // it must be written (target.id 0: insert, else update). A stored target
    // takes the incoming non-empty values of the rule's merge keys only; a new
    // one takes every non-empty value of its kind's columns.
    bool mergeEntity(int kind, QList<pim::_Entity>& stored, const pim::_Entity& incoming, pim::_Entity& target);
    // Merges a contact into the one stored under the same full name, or into
    // a new contact. Returns the entities written, by kind in writing order;
    // stored receives the database's contact, *existed whether it was there.
    // Runs in a nested transaction: on an exception everything written by
    // the enclosing transaction is rolled back when the caller ends it.
    QMap<int, QList<pim::_Entity>> mergeContact(const pim::_Contact& incoming, pim::_Contact& stored, bool* existed);

    void updateContactSrcId(qint64 id, const QString& srcId);
    void updateDataSrcId(qint64 id, const QString& srcId);
    void replaceContactSrcId(const QString& oldSrcId, const QString& newSrcId);
    void replaceDataSrcId(const QString& oldSrcId, const QString& newSrcId);

    // Edits and deletions; an id without a row changes nothing.
    void updateContact(const pim::_Contact& contact);
    void updateData(int kind, const pim::_Entity& entity);
    void deleteData(qint64 id);
    // Every data row of the contact, then its contact row; groups stay.
    void deleteContact(qint64 id);
    // The group row only; membership rows naming it stay.
    void deleteGroup(qint64 id);
    void deleteGroupMemberships(qint64 contactId);

    const QSharedPointer<AbsContactCombineRule>& rule() const { return combineRule; }

    // Puts the kind's columns of the cursor's data row into entity.data;
    // nothing for a kind outside 1 to 13.
    void readEntity(const Sqlite3Cursor& cursor, int kind, pim::_Entity& entity) const;

    // The data columns a kind stores, in column order; empty outside 1 to 13.
    static const QStringList& columnSet(int kind);

protected:
    QSharedPointer<AbsContactCombineRule> combineRule;

private:
    int mergeSlot(int kind, QList<pim::_Entity>& stored, const pim::_Entity& incoming, pim::_Entity& target);
};
