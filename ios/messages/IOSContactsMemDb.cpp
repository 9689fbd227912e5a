/*
 * Keeps a phone-number index of the folder's address book and answers name lookups from it. open()
 * compares the modification time of the address book, or of its "-wal" file when one exists, with
 * the index's time, and calls rebuild() only when the source is newer. rebuild() writes a complete
 * new index under a private temporary name, stamps it with the source's time and renames it over
 * the old index. findPerson() and nameHandle() then read that index read-only.
 */
#include "IOSContactsMemDb.h"

#include "core/MsgHandle.h"
#include "localdb/CountryLibDb.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <stdexcept>

namespace {
const char kIndexName[] = "ct-phone.db";
const char kAddressBook[] = "file-relay/var/mobile/Library/AddressBook/AddressBook.sqlitedb";
const char kAddressBookImages[] = "file-relay/var/mobile/Library/AddressBook/AddressBookImages.sqlitedb";
// The UNIQUE pair lets the "replace into tel" below collapse a number a person lists twice. The
// number index serves findPerson's join.
const char kIndexScript[] =
    "CREATE TABLE person(  rowid INTEGER PRIMARY KEY,  first TEXT,  last TEXT,  middle TEXT,  photo BLOB);"
    "CREATE TABLE tel(  person_id INTEGER,  number TEXT,  UNIQUE(person_id, number));"
    "CREATE INDEX index_tel_number on tel(number);";

std::runtime_error utf8Error(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }

// Sets both modification and access time to the given seconds. The file is opened first so its
// times can be set, and any failure throws.
void stampTime(const QString& path, int seconds) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw utf8Error(QStringLiteral("cannot stamp %1: %2").arg(path, f.errorString()));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    if (!f.setFileTime(t, QFileDevice::FileModificationTime) || !f.setFileTime(t, QFileDevice::FileAccessTime))
        throw utf8Error(QStringLiteral("cannot stamp %1: %2").arg(path, f.errorString()));
}
}  // namespace

// Gives 0 for a missing file, so a missing index is always older than an address book with a
// positive time.
int fileModifiedTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return int(info.lastModified().toSecsSinceEpoch());
}

IOSContactsMemDb::IOSContactsMemDb(const QDir& folder, const QString& code)
    : databaseFolder(folder), mobileCountryCode(code) {}

IOSContactsMemDb::~IOSContactsMemDb() = default;

QString IOSContactsMemDb::indexPath() const { return databaseFolder.absoluteFilePath(QLatin1String(kIndexName)); }

QString IOSContactsMemDb::addressBookPath() const {
    return databaseFolder.absoluteFilePath(QLatin1String(kAddressBook));
}

void IOSContactsMemDb::open() {
    if (isOpen())
        return;
    const QString source = addressBookPath();
    // Without an address book the object stays closed and nothing throws. findPerson then returns
    // an empty person.
    if (!QFileInfo::exists(source))
        return;
    const QString wal = source + QLatin1String("-wal");
    // The "-wal" file is chosen because it holds the latest writes, so its time marks the book's
    // last change.
    const int sourceTime = fileModifiedTime(QFileInfo::exists(wal) ? wal : source);
    const QString index = indexPath();
    // Equal times skip the rebuild because rebuild stamps the index with sourceTime. For example,
    // a book at 1000 and an index at 1000 are current, but a "-wal" at 1200 forces a rebuild.
    if (sourceTime > fileModifiedTime(index))
        rebuild(source, databaseFolder.absoluteFilePath(QLatin1String(kAddressBookImages)), sourceTime);
    try {
        // A failed open closes the connection so the next open() retries.
        openThrow(index, Sqlite3DB::ReadOnly);
    } catch (...) {
        close();
        throw;
    }
}

void IOSContactsMemDb::rebuild(const QString& source, const QString& images, int sourceTime) {
    qDebug() << "rebuild IOSContactsMemDb.";
    const QString index = indexPath();
    // A name of this build's own: another object on the same folder (the
    // page's reader and a worker's) may be building at the same time, and
    // neither may take or remove the other's half-built file.
    QString building;
    {
        // The XXXXXX is filled with unique characters. With auto-remove off, the empty file
        // outlives this block and keeps the name reserved.
        QTemporaryFile reserve(index + QLatin1String(".building-XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw utf8Error(QStringLiteral("create IOSContactsMemDb error. %1").arg(reserve.errorString()));
        building = reserve.fileName();
    }
    try {
        {
            Sqlite3DB out;
            out.openThrow(building, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
            QString error;
            if (out.exec(QString::fromLatin1(kIndexScript), error) != 0)
                throw utf8Error(QStringLiteral("create IOSContactsMemDb error. %1").arg(error));

            // Numbers are stored in the international form of the mobile country code's country.
            // findPerson must therefore be given numbers in that same form.
            CountryLibDb countries(mobileCountryCode);
            const CountryRow country = countries.currentCountry();
            TransactionGuard tx(out);
            {
                Sqlite3DB book;
                book.openThrow(source, Sqlite3DB::ReadOnly);
                Sqlite3Cursor people = book.queryThrow("select rowid, first, last, middle from ABPerson");
                while (people.moveNext()) {
                    Sqlite3Sql insert("insert into person(rowid, first, last, middle) values(?,?,?,?)");
                    insert.addInt64Param(people.getInt64(0))
                        .addTextParam(people.getText(1))
                        .addTextParam(people.getText(2))
                        .addTextParam(people.getText(3));
                    out.executeThrow(insert);
                }
                Sqlite3Cursor phones = book.queryThrow("select record_id, value from ABMultiValue where property=3");
                while (phones.moveNext()) {
                    Sqlite3Sql insert("replace into tel(person_id, number) values(?,?)");
                    // Through the UNIQUE constraint, a repeated person and number pair replaces
                    // the earlier row instead of failing.
                    insert.addInt64Param(phones.getInt64(0)).addTextParam(country.toInternational(phones.getText(1)));
                    out.executeThrow(insert);
                }
            }
            // The thumbnail file is optional. Without it every photo stays NULL.
            if (QFileInfo::exists(images)) {
                Sqlite3DB pictures;
                pictures.openThrow(images, Sqlite3DB::ReadOnly);
                Sqlite3Cursor thumbs = pictures.queryThrow("select record_id, data from ABThumbnailImage");
                while (thumbs.moveNext()) {
                    // A thumbnail whose record_id has no person row updates nothing.
                    Sqlite3Sql update("update person set photo=? where rowid=?");
                    update.addBlobParam(thumbs.getBlob(1)).addInt64Param(thumbs.getInt64(0));
                    out.executeThrow(update);
                }
            }
            tx.commit();
        }
        // The time is stamped only after the block above has closed the connection to the new
        // file.
        stampTime(building, sourceTime);
        // rename(2) replaces the old index in one step: readers see the old
        // file or the new one, never a half-built one.
        if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(index).constData()) != 0)
            throw utf8Error(QStringLiteral("cannot replace %1").arg(index));
    } catch (...) {
        // Any failure removes the reserved or half-built file. The old index, if one exists, stays
        // untouched.
        QFile::remove(building);
        throw;
    }
}

// Calling open() here may rebuild the index first. The result is empty when there is no address
// book or no number matches.
_PhonePerson IOSContactsMemDb::findPerson(const QString& number) {
    open();
    _PhonePerson person;
    if (!isOpen())
        return person;
    Sqlite3Sql sql("select p.* from person as p inner join tel as t on p.rowid=t.person_id and t.number=?");
    sql.addTextParam(number);
    Sqlite3Cursor c = queryThrow(sql);
    // When several people share a number, only the first row returned is used.
    if (c.moveNext()) {
        person.first = c.getText(QStringLiteral("first"));
        person.middle = c.getText(QStringLiteral("middle"));
        person.last = c.getText(QStringLiteral("last"));
        person.photo = c.getBlob(QStringLiteral("photo"));
    }
    return person;
}

// Parts are joined with single spaces and the result is trimmed. For example, first "Ann", middle
// " " and last "Lee" give "Ann Lee".
QString IOSContactsMemDb::personName(const _PhonePerson& person) {
    QString name = person.first;
    const QString middle = person.middle.trimmed();
    if (!middle.isEmpty())
        name += QLatin1Char(' ') + middle;
    const QString last = person.last.trimmed();
    if (!last.isEmpty())
        name += QLatin1Char(' ') + last;
    return name.trimmed();
}

// Does nothing unless the index is already open, because this method never opens it. If no person
// matches, the name and photo are overwritten with empty values. If the lookup throws, the handle
// keeps its fields and the error is logged with the caller's name.
void IOSContactsMemDb::nameHandle(_MsgHandle& handle, const char* caller) {
    if (!isOpen())
        return;
    try {
        const _PhonePerson person = findPerson(handle.id);
        handle._ct_name = personName(person);
        handle._photo = person.photo;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("%1, IOSContactsMemDb error. %2")
                                    .arg(QLatin1String(caller), QString::fromUtf8(e.what()));
    }
}
