/*
 * Gives one access point to an iOS call history kept in backup files: it picks the call store's
 * generation by which file exists and hands loads, counts and merges to that core. The core is
 * made on first use and kept; core() reopens it read-write when a write needs it, and commit and
 * rollback reuse that same core. The address book is opened lazily with two SQL functions, so call
 * addresses meet person names and contact ids through numberSuffix.
 */
#include "IOSCallHistoryDb.h"

#include "IOS5CallsDbCore.h"
#include "IOS8CallsDbCore.h"
#include "IOSContactsDb.h"
#include "devicedb.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// person_name(first, middle, last): the non-empty parts, one blank between them.
QVariant personName(const QVariantList& args) {
    // Parts are read by position as first, middle, last; an empty middle adds nothing and trimming
    // drops the blank left by an empty first or last part: ("Ann", "", "Lee") gives "Ann Lee",
    // ("", "", "Lee") gives "Lee".
    QString name = args[0].toString();
    const QString middle = args[1].toString();
    if (!middle.isEmpty())
        name += QLatin1Char(' ') + middle;
    name += QLatin1Char(' ') + args[2].toString();
    return name.trimmed();
}

}  // namespace

QString numberSuffix(const QString& number) {
    static const QRegularExpression letter(QStringLiteral("[a-zA-Z]"));
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    if (number.contains(letter))
        return number;
    QString digits = number;
    digits.remove(nonDigit);
    return digits.size() > 9 ? digits.right(9) : digits;
}

IOSCallHistoryDb::IOSCallHistoryDb(const QDir& folder) : folder(folder) {}

IOSCallHistoryDb::~IOSCallHistoryDb() = default;

AbsCallsDbCore& IOSCallHistoryDb::core(bool forWriting) {
    // A cached core serves reads when open, and writes only when it was opened writable.
    if (core_ && core_->isOpen() && (!forWriting || core_->isWritable()))
        return *core_;
    try {
        if (!core_) {
            const QString store = QString::fromLatin1(kCallStoreFile);
            const QString old = QString::fromLatin1(kCallDbFile);
            // The newer store wins when both files exist.
            if (QFileInfo::exists(folder.absoluteFilePath(store))) {
                core_.reset(new IOS8CallsDbCore);
                coreFileName_ = store;
            } else if (QFileInfo::exists(folder.absoluteFilePath(old))) {
                core_.reset(new IOS5CallsDbCore);
                coreFileName_ = old;
            } else {
                throw std::runtime_error(QStringLiteral("Cannot find %1 or %2.").arg(store, old).toUtf8().toStdString());
            }
        }
        const QString path = folder.absoluteFilePath(coreFileName_);
        if (forWriting) {
            // Closed first so that a core opened read-only by an earlier load is reopened for
            // writing.
            core_->close();  // open read-only so far
            core_->open(path);
        } else {
            core_->openReadOnly(path);
        }
    } catch (...) {
        // Forgetting the core and its file name makes the next call look for the files again
        // instead of keeping a half-opened core.
        core_.reset();
        coreFileName_.clear();
        throw;
    }
    return *core_;
}

QList<_CallRecord> IOSCallHistoryDb::load() {
    AbsCallsDbCore& calls = core();
    // Names are read only while the map is empty, so the first load fills it for later ones; for a
    // suffix found twice, the later row's name replaces the earlier.
    if (names.isEmpty() && openAddressBook()) {
        Sqlite3Cursor c = addressBook.queryThrow(
            "select number_suffix(a.value) as suffix, person_name(b.first, b.middle, b.last) as name "
            "from ABMultiValue as a inner join ABPerson as b on a.record_id = b.rowid");
        while (c.moveNext()) {
            const QString suffix = c.getText(0);
            if (!suffix.isEmpty())
                names.insert(suffix, c.getText(1));
        }
    }
    return calls.loadCalls(this);
}

qint64 IOSCallHistoryDb::count() { return core().count(this); }

qint64 IOSCallHistoryDb::mergeCalls(const _CallRecord* call) { return core(true).mergeCalls(this, call); }

void IOSCallHistoryDb::beginTransaction() { core(true).beginTransaction(); }

void IOSCallHistoryDb::commit() { transactionCore().endTransaction(true); }

void IOSCallHistoryDb::rollback() { transactionCore().endTransaction(false); }

AbsCallsDbCore& IOSCallHistoryDb::transactionCore() {
    // Uses the existing core without reopening, so commit and rollback act on the connection
    // beginTransaction opened for writing.
    if (!core_)
        throw std::runtime_error("no transaction was begun on the call database");
    return *core_;
}

void IOSCallHistoryDb::close() {
    addressBook.close();
    if (core_)
        core_->close();
}

bool IOSCallHistoryDb::openAddressBook() {
    if (addressBook.isOpen())
        return true;
    if (addressBookMissing)
        return false;
    const QString path = folder.absoluteFilePath(QString::fromLatin1(IOSContactsDb::kAddressBookFile));
    if (!QFileInfo::exists(path)) {
        addressBookMissing = true;
        return false;
    }
    devicedb::openForReading(addressBook, path);
    try {
        addressBook.registerFunction("person_name", 3, personName, true);
        addressBook.registerFunction(
            "number_suffix", 1, [](const QVariantList& args) -> QVariant { return numberSuffix(args[0].toString()); },
            true);
    } catch (const std::exception& e) {
        // Closed on failure so that the next call opens the file and registers the functions
        // again.
        addressBook.close();
        throw std::runtime_error(QStringLiteral("cannot add SQL functions: %1").arg(QString::fromUtf8(e.what())).toUtf8().toStdString());
    }
    return true;
}

qint64 IOSCallHistoryDb::contactIdByNumber(const QString& number, qint64 fallback) {
    const QString suffix = numberSuffix(number);
    if (suffix.isEmpty() || !openAddressBook())
        return fallback;
    // Read once: a merge run asks for every call, and the address book never changes.
    if (!contactIdsRead) {
        Sqlite3Cursor c = addressBook.queryThrow(
            "select number_suffix(a.value), b.rowid from ABMultiValue as a inner join ABPerson as b "
            "on a.record_id = b.rowid and a.property = 3 order by a.UID desc");
        while (c.moveNext())
            contactIds.insert(c.getText(0), c.getInt64(1));  // the first value of a suffix is read last
        contactIdsRead = true;
    }
    return contactIds.value(suffix, fallback);
}

QString IOSCallHistoryDb::personOf(const QString& address) const {
    const QString suffix = numberSuffix(address);
    return suffix.isEmpty() ? QString() : names.value(suffix);
}
