/*
 * Turns a backup's address book into contacts made of typed entities keyed by data columns. load
 * reads each ABPerson row in row-id order into name, photo, organization, note, birthday and
 * nickname entities, then readMultiValues adds the person's phones, e-mails, addresses, dates,
 * messaging accounts, websites and relations. Address and messaging multi-values are built from
 * their entry rows through entryRows; the others take the multi-value's own value. applyLabel
 * turns label text into codes with the tables here. The images database is optional and only asked
 * for a person's photo.
 */
#include "IOSContactsDb.h"

#include "core/epochtime.h"
#include "devicedb.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

using Labels = std::initializer_list<std::pair<const char*, int>>;

// Sets data2 to the code of a known label, else 0 with the label text in data3
// (a custom label). A multi-value without a label is "Other" with no text.
void applyLabel(pim::_Entity& e, const QString& label, Labels labels) {
    // The whole label text is matched against the table in order; the first equal entry sets data2
    // and stops, so "_$!<Mobile>!$_" in kPhoneLabels gives data2 2 and no data3, while a label
    // "Gym" gives data2 0 and data3 "Gym".
    for (const auto& [word, code] : labels) {
        if (label == QLatin1String(word)) {
            e.data.insert(QStringLiteral("data2"), code);
            return;
        }
    }
    e.data.insert(QStringLiteral("data2"), 0);
    if (!label.isEmpty())
        e.data.insert(QStringLiteral("data3"), label);
}

constexpr Labels kHomeWorkLabels = {{"_$!<Home>!$_", 1}, {"_$!<Work>!$_", 2}, {"_$!<Other>!$_", 0}};

constexpr Labels kPhoneLabels = {{"_$!<Mobile>!$_", 2}, {"_$!<Main>!$_", 12},    {"_$!<HomeFAX>!$_", 5},
                                 {"_$!<WorkFAX>!$_", 4}, {"_$!<Work>!$_", 3},     {"_$!<Home>!$_", 1},
                                 {"_$!<Pager>!$_", 6},   {"_$!<OtherFAX>!$_", 13}, {"_$!<Other>!$_", 0}};

constexpr Labels kDateLabels = {{"_$!<Anniversary>!$_", 1}, {"_$!<Other>!$_", 0}};

constexpr Labels kWebsiteLabels = {
    {"_$!<Home>!$_", 4}, {"_$!<HomePage>!$_", 1}, {"_$!<Work>!$_", 5}, {"_$!<Other>!$_", 0}};

constexpr Labels kRelationLabels = {
    {"_$!<Assistant>!$_", 1}, {"_$!<Mother>!$_", 8},  {"_$!<Father>!$_", 5}, {"_$!<Friend>!$_", 6},
    {"_$!<Parent>!$_", 9},    {"_$!<Partner>!$_", 10}, {"_$!<Child>!$_", 3},  {"_$!<Manager>!$_", 7},
    {"_$!<Brother>!$_", 2},   {"_$!<Sister>!$_", 13},  {"_$!<Spouse>!$_", 14}, {"_$!<Other>!$_", 0}};

// Service names as they appear in an entry's value, each with the code readImEntries stores in
// data5; a name not listed leaves data5 unset.
constexpr std::pair<const char*, int> kImServices[] = {
    {"MSN", 2},      {"Yahoo", 3},       {"Skype", 4}, {"AIM", 1}, {"GaduGadu", 10},
    {"Facebook", 11}, {"GoogleTalk", 6}, {"Jabber", 8}, {"ICQ", 7}, {"QQ", 5}};

// Converts stored seconds with epochtime::fromAppleSeconds and writes them as ISO text in UTC, so
// birthdays and date multi-values share one format.
QString appleDateText(qint64 seconds) { return devicedb::isoUtcText(epochtime::fromAppleSeconds(seconds)); }

}  // namespace

IOSContactsDb::IOSContactsDb(const QDir& folder) : folder(folder) {}

IOSContactsDb::~IOSContactsDb() = default;

void IOSContactsDb::open() {
    const QString bookPath = folder.absoluteFilePath(QString::fromLatin1(kAddressBookFile));
    const QString imagesPath = folder.absoluteFilePath(QString::fromLatin1(kImagesFile));
    // The address book is required; the images file is opened only when present, so a backup
    // without pictures still loads contacts, just without photos.
    if (!QFileInfo::exists(bookPath))
        throw std::runtime_error("Cannot find AddressBook.sqlitedb");
    devicedb::openForReading(addressBook, bookPath);
    if (QFileInfo::exists(imagesPath))
        devicedb::openForReading(images, imagesPath);
}

qint64 IOSContactsDb::count() {
    // count and load open on demand, and do not open again once the address book is open.
    if (!isOpen())
        open();
    Sqlite3Cursor c = addressBook.queryThrow("select count(rowid) from ABPerson");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<pim::_Contact> IOSContactsDb::load() {
    if (!isOpen())
        open();
    QList<pim::_Contact> contacts;
    Sqlite3Cursor c = addressBook.queryThrow(
        "select rowid, first, last, middle, prefix, suffix, organization, department, jobtitle, note, birthday, "
        "nickname from ABPerson order by rowid asc");
    while (c.moveNext()) {
        const qint64 personId = c.getInt64(0);
        pim::_Contact contact;

        pim::_Entity name;
        // pim::fullName gets the entity with only data2 to data6 filled; its result becomes both
        // the contact's fullName and data1.
        name.data.insert(QStringLiteral("data2"), c.getText(QStringLiteral("first")));
        name.data.insert(QStringLiteral("data3"), c.getText(QStringLiteral("last")));
        name.data.insert(QStringLiteral("data4"), c.getText(QStringLiteral("middle")));
        name.data.insert(QStringLiteral("data5"), c.getText(QStringLiteral("prefix")));
        name.data.insert(QStringLiteral("data6"), c.getText(QStringLiteral("suffix")));
        contact.fullName = pim::fullName(name);
        name.data.insert(QStringLiteral("data1"), contact.fullName);
        contact.entities[pim::ENTITY_NAME].append(name);

        if (images.isOpen()) {
            // Only the first image row of a person is read, and an empty blob gives no photo
            // entity.
            Sqlite3Cursor p = images.queryThrow(
                Sqlite3Sql("select data from ABFullSizeImage where record_id=? limit 1").addInt64Param(personId));
            if (p.moveNext()) {
                const QByteArray bytes = p.getBlob(0);
                if (!bytes.isEmpty()) {
                    pim::_Entity photo;
                    photo.data.insert(QStringLiteral("data15"), bytes);
                    contact.entities[pim::ENTITY_PHOTO].append(photo);
                }
            }
        }

        const QString organization = c.getText(QStringLiteral("organization"));
        const QString department = c.getText(QStringLiteral("department"));
        const QString jobTitle = c.getText(QStringLiteral("jobtitle"));
        // An organization entity is added only when at least one of its three parts has text.
        if (!organization.isEmpty() || !department.isEmpty() || !jobTitle.isEmpty()) {
            pim::_Entity org;
            org.data.insert(QStringLiteral("data1"), organization);
            org.data.insert(QStringLiteral("data5"), department);
            org.data.insert(QStringLiteral("data4"), jobTitle);
            contact.entities[pim::ENTITY_ORGANIZATION].append(org);
        }

        const QString note = c.getText(QStringLiteral("note"));
        if (!note.isEmpty()) {
            pim::_Entity e;
            e.data.insert(QStringLiteral("data1"), note);
            contact.entities[pim::ENTITY_NOTE].append(e);
        }

        // NULL is "no birthday"; 0 and below are real dates on or before 2001-01-01.
        if (!c.isNull(QStringLiteral("birthday"))) {
            pim::_Entity birthday;
            birthday.data.insert(QStringLiteral("data1"), appleDateText(c.getInt64(QStringLiteral("birthday"))));
            birthday.data.insert(QStringLiteral("data2"), 3);
            contact.entities[pim::ENTITY_EVENT].append(birthday);
        }

        const QString nickname = c.getText(QStringLiteral("nickname"));
        if (!nickname.isEmpty()) {
            pim::_Entity e;
            e.data.insert(QStringLiteral("data1"), nickname);
            contact.entities[pim::ENTITY_NICKNAME].append(e);
        }

        // Multi-values are read after the person's own fields, so the birthday comes before any
        // date multi-values in the event list.
        readMultiValues(personId, contact);
        contacts.append(contact);
    }
    return contacts;
}

void IOSContactsDb::readMultiValues(qint64 personId, pim::_Contact& contact) {
    // A left join: a multi-value without a label (NULL, or a label row that is
    // gone) is still a number or address of the person.
    Sqlite3Cursor v = addressBook.queryThrow(
        Sqlite3Sql("select v.UID, v.property, v.value, l.value as subType from ABMultiValue as v "
                   "left join ABMultiValueLabel as l on v.label = l.rowid where v.record_id = ? order by v.UID")
            .addInt64Param(personId));
    while (v.moveNext()) {
        const qint64 uid = v.getInt64(0);
        const int property = v.getInt(1);
        // A label that reads as empty gives data2 0 and no data3 in applyLabel.
        const QString label = v.getText(QStringLiteral("subType"));
        pim::_Entity e;
        int kind = 0;
        switch (property) {
        case 3:
            kind = pim::ENTITY_PHONE;
            e.data.insert(QStringLiteral("data1"), v.getText(2));
            applyLabel(e, label, kPhoneLabels);
            break;
        case 4:
            kind = pim::ENTITY_EMAIL;
            e.data.insert(QStringLiteral("data1"), v.getText(2));
            applyLabel(e, label, kHomeWorkLabels);
            break;
        case 5:
            kind = pim::ENTITY_ADDRESS;
            // Address and messaging values are built from their entry rows, found by uid, not from
            // the value column.
            applyLabel(e, label, kHomeWorkLabels);
            readAddressEntries(uid, e);
            break;
        case 12:
            kind = pim::ENTITY_EVENT;
            e.data.insert(QStringLiteral("data1"), appleDateText(v.getInt64(2)));
            applyLabel(e, label, kDateLabels);
            break;
        case 13:
            kind = pim::ENTITY_IM;
            applyLabel(e, label, kHomeWorkLabels);
            readImEntries(uid, e);
            break;
        case 22:
            kind = pim::ENTITY_WEBSITE;
            e.data.insert(QStringLiteral("data1"), v.getText(2));
            applyLabel(e, label, kWebsiteLabels);
            break;
        case 23:
            kind = pim::ENTITY_RELATION;
            e.data.insert(QStringLiteral("data1"), v.getText(2));
            applyLabel(e, label, kRelationLabels);
            break;
        default:
            // Other property numbers make no entity; continue moves to the next row and skips the
            // append below.
            continue;
        }
        contact.entities[kind].append(e);
    }
}

Sqlite3Cursor IOSContactsDb::entryRows(qint64 uid) {
    // An inner join: an entry whose key row is missing is not returned, and no order is asked for.
    return addressBook.queryThrow(
        Sqlite3Sql("select v.value, l.value as key from ABMultiValueEntry as v "
                   "inner join ABMultiValueEntryKey as l on v.key = l.rowid where v.parent_id = ?")
            .addInt64Param(uid));
}

void IOSContactsDb::readAddressEntries(qint64 uid, pim::_Entity& address) {
    static constexpr std::pair<const char*, const char*> kFields[] = {
        {"Street", "data4"}, {"City", "data7"}, {"State", "data8"}, {"ZIP", "data9"}, {"Country", "data10"}};
    Sqlite3Cursor c = entryRows(uid);
    while (c.moveNext()) {
        const QString key = c.getText(1);
        // Each entry sets at most one field; an unknown key is ignored and a repeated key keeps
        // its last value.
        for (const auto& [name, field] : kFields)
            if (key == QLatin1String(name))
                address.data.insert(QString::fromLatin1(field), c.getText(0));
        // data1 is rebuilt after every entry, so after the last row it holds the format of all
        // fields found; an address with no entries gets no data1.
        address.data.insert(QStringLiteral("data1"), pim::formatAddress(address));
    }
}

void IOSContactsDb::readImEntries(qint64 uid, pim::_Entity& im) {
    Sqlite3Cursor c = entryRows(uid);
    while (c.moveNext()) {
        const QString key = c.getText(1);
        const QString value = c.getText(0);
        // Only the "username" and "service" keys are read; with several rows of one key, the last
        // one wins.
        if (key == QLatin1String("username")) {
            im.data.insert(QStringLiteral("data1"), value);
        } else if (key == QLatin1String("service")) {
            for (const auto& [word, code] : kImServices) {
                if (value == QLatin1String(word)) {
                    im.data.insert(QStringLiteral("data5"), code);
                    break;
                }
            }
        }
    }
}
