#pragma once
// The phone-number index "ct-phone.db" of a message database folder: the
// people of a copied device address book keyed by their phone numbers in
// international form, so that message readers can show names and pictures.
// Built from "file-relay/var/mobile/Library/AddressBook/AddressBook.sqlitedb"
// (and "AddressBookImages.sqlitedb" when present) the first time it is needed,
// and rebuilt whenever the address book copy is newer than the index. Folders
// without an address book have no index. One thread at a time.
#include "localdb/AbsDb.h"

#include <QByteArray>
#include <QDir>
#include <QString>

struct _MsgHandle;

// One person found by number; all empty when none matched.
struct _PhonePerson {
    QString first;
    QString middle;
    QString last;
    QByteArray photo;
};

class IOSContactsMemDb : public AbsDb {
public:
    // Opens and creates nothing.
    IOSContactsMemDb(const QDir& folder, const QString& mobileCountryCode);
    ~IOSContactsMemDb() override;

    // Without an address book in the folder: returns with the connection
    // closed. Otherwise (re)builds the index when the address book (or its
    // "-wal" file) is newer, then opens the index read-only. The index is
    // built under a temporary name and renamed into place, so a failed build
    // leaves the previous index (or none) and throws. The address book copies
    // are opened read-only. A failure leaves this connection closed.
    void open() override;

    // The person whose phone number (already in international form) matches;
    // an empty record when none does or the folder has no index. Throws on
    // SQL errors.
    _PhonePerson findPerson(const QString& number);

    // When the index is open: the handle's contact name and photo from the
    // person its id names. A failed lookup is logged as the warning
    // "<caller>, IOSContactsMemDb error. <cause>" and leaves the handle as it was.
    void nameHandle(_MsgHandle& handle, const char* caller);

    // first, trimmed middle, trimmed last, joined by single blanks, trimmed.
    static QString personName(const _PhonePerson& person);

    QString indexPath() const;
    QString addressBookPath() const;

private:
    void rebuild(const QString& source, const QString& images, int sourceTime);

    QDir databaseFolder;
    QString mobileCountryCode;
};

// Seconds since 1970 of the file's last modification; 0 when it cannot be read.
int fileModifiedTime(const QString& path);
