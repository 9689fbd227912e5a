#pragma once
// The address book of an iOS device as it lies in a folder of backup files
// under their hashed names ("AddressBook.sqlitedb" with its pictures in
// "AddressBookImages.sqlitedb"): every person as a contact with typed rows.
// Both files are opened read-only and never changed. Made, used and
// destroyed by one thread.
#include "localdb/IContactsDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>

class IOSContactsDb : public IContactsDb {
public:
    // Backup file names of the two databases ("HomeDomain",
    // "Library/AddressBook/AddressBook.sqlitedb" and ".../AddressBookImages.sqlitedb").
    static constexpr char kAddressBookFile[] = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";
    static constexpr char kImagesFile[] = "cd6702cea29fe89cf280a76794405adb17f9a0ee";

    // Opens nothing.
    explicit IOSContactsDb(const QDir& folder);
    ~IOSContactsDb() override;

    // Opens the address book, and the pictures when their file exists.
    // Throws std::runtime_error "Cannot find AddressBook.sqlitedb" when the
    // address book is missing, SqliteError when a file cannot be opened.
    void open();
    bool isOpen() const { return addressBook.isOpen(); }
    // Persons of the address book; opens first when needed.
    qint64 count();
    // One contact per person in ascending row id, with id 0 and no source id.
    // Dates are the UTC calendar fields of the stored instant. Throws on
    // failure and returns nothing then.
    QList<pim::_Contact> load() override;

    // Street, city, state, postcode and country of the multi-value uid, and
    // data1 as their formatted text.
    void readAddressEntries(qint64 uid, pim::_Entity& address);
    // User name and protocol of the instant-messaging multi-value uid.
    void readImEntries(qint64 uid, pim::_Entity& im);

private:
    void readMultiValues(qint64 personId, pim::_Contact& contact);
    // Value (column 0) and key name (column 1) of the entries of a multi-value.
    Sqlite3Cursor entryRows(qint64 uid);

    QDir folder;
    Sqlite3DB addressBook;
    Sqlite3DB images;
};
