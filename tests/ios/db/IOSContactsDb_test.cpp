/*
 * Builds small address-book and picture databases in a temporary folder and checks what
 * IOSContactsDb reads from them. Each test writes SQL through the fixture, which puts the person,
 * multi-value and label tables of kSchema in front of the test's rows. It then opens a fresh
 * reader on the folder and inspects the returned contacts field by field through the field()
 * helper. The cases cover missing and damaged files, the person columns, dates in several computer
 * time zones, label words and custom labels, address and instant-message entries, and the folder
 * being left as it was.
 */
#include "ios/db/IOSContactsDb.h"

#include "DeviceDbFixture.h"
#include "TestHelpers.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using devicedbfixture::makeDb;

// The device's schema, as far as the reader uses it.
const char kSchema[] =
    "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT, "
    "Prefix TEXT, Suffix TEXT, Organization TEXT, Department TEXT, JobTitle TEXT, Note TEXT, Birthday TEXT, "
    "Nickname TEXT);"
    "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, identifier INTEGER, "
    "label INTEGER, value TEXT);"
    "CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));"
    "CREATE TABLE ABMultiValueEntry (parent_id INTEGER, key INTEGER, value TEXT);"
    "CREATE TABLE ABMultiValueEntryKey (value TEXT, UNIQUE(value));";

// Each test gets its own temporary folder in dir, so the paths from book() and images() never
// clash between tests. The file names come from the reader's own constants.
class IOSContactsDbTest : public ::testing::Test {
protected:
    QString book() const { return QDir(dir.path()).absoluteFilePath(QString::fromLatin1(IOSContactsDb::kAddressBookFile)); }
    QString images() const { return QDir(dir.path()).absoluteFilePath(QString::fromLatin1(IOSContactsDb::kImagesFile)); }
    // Every address book carries the full schema, so a test only writes INSERT rows; an empty
    // argument yields the bare tables.
    void makeBook(const QString& rows) { makeDb(book(), QString::fromLatin1(kSchema) + rows); }
    void makeImages(const QString& rows) {
        makeDb(images(), QStringLiteral("CREATE TABLE ABFullSizeImage (record_id INTEGER, data BLOB);") + rows);
    }
    // A new reader on each call, so each load starts from closed files and sees whatever the test
    // wrote before it.
    QList<pim::_Contact> load() {
        IOSContactsDb db{QDir(dir.path())};
        return db.load();
    }

    QTemporaryDir dir;
};

// Returns an invalid QVariant when the kind, the index or the key is absent, because each value()
// call falls back to a default. A comparison against an expected value then fails instead of
// crashing.
QVariant field(const pim::_Contact& c, int kind, int index, const char* key) {
    return c.entities.value(kind).value(index).data.value(QString::fromLatin1(key));
}

// The first load must throw because the book does not exist yet. The same reader object is then
// reused to show that a failed open is not remembered.
TEST_F(IOSContactsDbTest, MissingFiles) {
    IOSContactsDb db{QDir(dir.path())};
    try {
        db.load();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot find AddressBook.sqlitedb");
    }
    // A failed load leaves the reader closed rather than half open.
    EXPECT_FALSE(db.isOpen());
    makeBook("INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Ann');");
    EXPECT_EQ(db.count(), 1);  // tried again; no pictures file is no error
    const QList<pim::_Contact> contacts = db.load();
    ASSERT_EQ(contacts.size(), 1);
    // With no picture database at all, the contact simply lacks a photo entity.
    EXPECT_FALSE(contacts[0].entities.contains(pim::ENTITY_PHOTO));
}

// Tables without rows give an empty list and a zero count, not an exception.
TEST_F(IOSContactsDbTest, EmptyBook) {
    makeBook({});
    IOSContactsDb db{QDir(dir.path())};
    EXPECT_TRUE(db.load().isEmpty());
    EXPECT_EQ(db.count(), 0);
}

// Rows are inserted out of order (5, 2, 3) so the result order can be checked: c[0] is row 2, c[1]
// is row 3 and c[2] is row 5.
TEST_F(IOSContactsDbTest, PersonFields) {
    makeBook(
        "INSERT INTO ABPerson (ROWID, First, Last, Middle, Prefix, Suffix, Organization, Note, Nickname, Birthday) "
        "VALUES (5, 'Ann', 'Lee', 'M', 'Dr', 'Jr', 'Acme', 'hi', 'Annie', '-347155200');"  // 1990-01-01 UTC
        "INSERT INTO ABPerson (ROWID, JobTitle, Birthday) VALUES (2, 'Boss', NULL);"
        "INSERT INTO ABPerson (ROWID, Birthday) VALUES (3, '0');");
    // Row 5 gets a two-byte picture and row 2 an empty blob; only the non-empty blob becomes a
    // photo entity, as the checks below show.
    makeImages("INSERT INTO ABFullSizeImage VALUES (5, x'0102'); INSERT INTO ABFullSizeImage VALUES (2, x'');");
    const QList<pim::_Contact> c = load();
    ASSERT_EQ(c.size(), 3);
    // Ascending row id, no ids of their own.
    EXPECT_EQ(c[0].fullName, QString());
    // Name parts are joined with single spaces in the order prefix, first, middle, last, suffix.
    // Row 2 has none of them, so its full name is empty.
    EXPECT_EQ(c[2].fullName, QStringLiteral("Dr Ann M Lee Jr"));
    for (const pim::_Contact& x : c) {
        EXPECT_EQ(x.id, 0);
        EXPECT_TRUE(x.srcId.isEmpty());
    }
    // No name parts: an empty name entity all the same, beside the organization.
    EXPECT_EQ(field(c[0], pim::ENTITY_NAME, 0, "data1"), QVariant(QString()));
    // Six keys are present even when every name column is NULL.
    EXPECT_EQ(c[0].entities.value(pim::ENTITY_NAME).value(0).data.size(), 6);
    // Row 2 has only a job title. It lands in data4 of the organization entity, while data1 holds
    // an empty string rather than being absent.
    EXPECT_EQ(field(c[0], pim::ENTITY_ORGANIZATION, 0, "data4"), QVariant(QStringLiteral("Boss")));
    EXPECT_EQ(field(c[0], pim::ENTITY_ORGANIZATION, 0, "data1"), QVariant(QString()));
    EXPECT_FALSE(c[0].entities.contains(pim::ENTITY_EVENT));  // NULL: no birthday
    EXPECT_FALSE(c[0].entities.contains(pim::ENTITY_PHOTO));  // empty picture

    const pim::_Contact& ann = c[2];
    EXPECT_EQ(field(ann, pim::ENTITY_PHOTO, 0, "data15"), QVariant(QByteArray("\x01\x02")));
    EXPECT_EQ(field(ann, pim::ENTITY_NOTE, 0, "data1"), QVariant(QStringLiteral("hi")));
    EXPECT_EQ(field(ann, pim::ENTITY_NICKNAME, 0, "data1"), QVariant(QStringLiteral("Annie")));
    EXPECT_EQ(field(ann, pim::ENTITY_ORGANIZATION, 0, "data1"), QVariant(QStringLiteral("Acme")));
    // Birthday text counts seconds from the device's epoch: -347155200 gives 1990-01-01 at
    // midnight UTC, and data2 is 3 for a birthday.
    EXPECT_EQ(field(ann, pim::ENTITY_EVENT, 0, "data1"), QVariant(QStringLiteral("1990-01-01T00:00:00")));
    EXPECT_EQ(field(ann, pim::ENTITY_EVENT, 0, "data2"), QVariant(3));
    // A birthday on the device's epoch itself is a date too.
    EXPECT_EQ(field(c[1], pim::ENTITY_EVENT, 0, "data1"), QVariant(QStringLiteral("2001-01-01T00:00:00")));
}

// The stored instant's UTC calendar fields: a birthday never moves a day.
TEST_F(IOSContactsDbTest, DatesIgnoreTheComputersZone) {
    // The person's birthday, plus a property-12 multi-value labelled Anniversary whose value
    // '3600' lies one hour after the device's epoch.
    makeBook("INSERT INTO ABPerson (ROWID, Birthday) VALUES (1, '-347155200');"
             "INSERT INTO ABMultiValueLabel (rowid, value) VALUES (1, '_$!<Anniversary>!$_');"
             "INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (1, 1, 12, 1, '3600');");
    // The same files are loaded under three computer zones. The expected strings never change, so
    // the result must not depend on local time.
    for (const char* zone : {"UTC", "America/Los_Angeles", "Pacific/Auckland"}) {
        ScopedTimeZone tz(zone);
        const QList<pim::_Contact> c = load();
        ASSERT_EQ(c.size(), 1);
        const QList<pim::_Entity> events = c[0].entities.value(pim::ENTITY_EVENT);
        // The person's birthday comes before the multi-value date in the event list.
        ASSERT_EQ(events.size(), 2) << zone;
        EXPECT_EQ(events[0].text(QStringLiteral("data1")), QStringLiteral("1990-01-01T00:00:00")) << zone;
        // 3600 seconds gives 01:00 on the epoch day, and the Anniversary label maps to code 1.
        EXPECT_EQ(events[1].text(QStringLiteral("data1")), QStringLiteral("2001-01-01T01:00:00")) << zone;
        EXPECT_EQ(events[1].data.value(QStringLiteral("data2")), QVariant(1));
    }
}

// One multi-value row per case. property selects the entity kind, and label is the text stored in
// the label table. code and custom are the expected data2 and data3, with kNone where the key must
// be absent.
struct LabelCase {
    const char* name;
    int property;
    int kind;
    const char* label;  // null: no label row
    QVariant code;
    QVariant custom;
};

class MultiValueLabel : public IOSContactsDbTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(MultiValueLabel, SetsTypeOrCustomLabel) {
    const LabelCase& c = GetParam();
    QString rows = QStringLiteral("INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Ann');");
    // The label row always takes rowid 4 so the multi-value row can point at it; a null label
    // writes NULL into the label column instead.
    if (c.label)
        rows += QStringLiteral("INSERT INTO ABMultiValueLabel (rowid, value) VALUES (4, '%1');").arg(QString::fromUtf8(c.label));
    rows += QStringLiteral("INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (1, 1, %1, %2, 'v');")
                .arg(c.property)
                .arg(c.label ? QStringLiteral("4") : QStringLiteral("NULL"));
    makeBook(rows);
    const QList<pim::_Contact> contacts = load();
    ASSERT_EQ(contacts.size(), 1);
    const QList<pim::_Entity> list = contacts[0].entities.value(c.kind);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].data.value(QStringLiteral("data2")), c.code);
    EXPECT_EQ(list[0].data.value(QStringLiteral("data3")), c.custom);
}

const QVariant kNone;
// Known bracketed words map to codes. Any other text, including an unknown bracketed word or one
// differing only in case, is kept whole as a custom label with code 0. A missing label gives code
// 0 and no custom label, as does Other on a date.
INSTANTIATE_TEST_SUITE_P(
    Labels, MultiValueLabel,
    ::testing::Values(
        LabelCase{"phoneMobile", 3, pim::ENTITY_PHONE, "_$!<Mobile>!$_", 2, kNone},
        LabelCase{"phoneOtherFax", 3, pim::ENTITY_PHONE, "_$!<OtherFAX>!$_", 13, kNone},
        LabelCase{"phoneCustom", 3, pim::ENTITY_PHONE, "Boat", 0, QStringLiteral("Boat")},
        LabelCase{"phoneUnknownBracketed", 3, pim::ENTITY_PHONE, "_$!<iPhone>!$_", 0, QStringLiteral("_$!<iPhone>!$_")},
        LabelCase{"phoneWithoutLabelKept", 3, pim::ENTITY_PHONE, nullptr, 0, kNone},
        LabelCase{"emailWork", 4, pim::ENTITY_EMAIL, "_$!<Work>!$_", 2, kNone},
        LabelCase{"websiteHome", 22, pim::ENTITY_WEBSITE, "_$!<Home>!$_", 4, kNone},
        LabelCase{"websiteHomePage", 22, pim::ENTITY_WEBSITE, "_$!<HomePage>!$_", 1, kNone},
        LabelCase{"relationSpouse", 23, pim::ENTITY_RELATION, "_$!<Spouse>!$_", 14, kNone},
        LabelCase{"relationCaseMatters", 23, pim::ENTITY_RELATION, "_$!<spouse>!$_", 0, QStringLiteral("_$!<spouse>!$_")},
        LabelCase{"dateOther", 12, pim::ENTITY_EVENT, "_$!<Other>!$_", 0, kNone}),
    [](const auto& i) { return std::string(i.param.name); });

// Every label word of every kind, as the device writes them.
TEST_F(IOSContactsDbTest, EveryLabelWord) {
    // property is the multi-value property number, kind the expected entity kind, and code the
    // expected data2 for that label text.
    struct Word { int property; int kind; const char* label; int code; };
    const QList<Word> words = {
        {3, pim::ENTITY_PHONE, "_$!<Mobile>!$_", 2}, {3, pim::ENTITY_PHONE, "_$!<Main>!$_", 12},
        {3, pim::ENTITY_PHONE, "_$!<HomeFAX>!$_", 5}, {3, pim::ENTITY_PHONE, "_$!<WorkFAX>!$_", 4},
        {3, pim::ENTITY_PHONE, "_$!<Work>!$_", 3}, {3, pim::ENTITY_PHONE, "_$!<Home>!$_", 1},
        {3, pim::ENTITY_PHONE, "_$!<Pager>!$_", 6}, {3, pim::ENTITY_PHONE, "_$!<OtherFAX>!$_", 13},
        {3, pim::ENTITY_PHONE, "_$!<Other>!$_", 0},
        {4, pim::ENTITY_EMAIL, "_$!<Home>!$_", 1}, {4, pim::ENTITY_EMAIL, "_$!<Work>!$_", 2},
        {4, pim::ENTITY_EMAIL, "_$!<Other>!$_", 0},
        {5, pim::ENTITY_ADDRESS, "_$!<Home>!$_", 1}, {5, pim::ENTITY_ADDRESS, "_$!<Work>!$_", 2},
        {5, pim::ENTITY_ADDRESS, "_$!<Other>!$_", 0},
        {13, pim::ENTITY_IM, "_$!<Home>!$_", 1}, {13, pim::ENTITY_IM, "_$!<Work>!$_", 2},
        {13, pim::ENTITY_IM, "_$!<Other>!$_", 0},
        {12, pim::ENTITY_EVENT, "_$!<Anniversary>!$_", 1}, {12, pim::ENTITY_EVENT, "_$!<Other>!$_", 0},
        {22, pim::ENTITY_WEBSITE, "_$!<Home>!$_", 4}, {22, pim::ENTITY_WEBSITE, "_$!<HomePage>!$_", 1},
        {22, pim::ENTITY_WEBSITE, "_$!<Work>!$_", 5}, {22, pim::ENTITY_WEBSITE, "_$!<Other>!$_", 0},
        {23, pim::ENTITY_RELATION, "_$!<Assistant>!$_", 1}, {23, pim::ENTITY_RELATION, "_$!<Mother>!$_", 8},
        {23, pim::ENTITY_RELATION, "_$!<Father>!$_", 5}, {23, pim::ENTITY_RELATION, "_$!<Friend>!$_", 6},
        {23, pim::ENTITY_RELATION, "_$!<Parent>!$_", 9}, {23, pim::ENTITY_RELATION, "_$!<Partner>!$_", 10},
        {23, pim::ENTITY_RELATION, "_$!<Child>!$_", 3}, {23, pim::ENTITY_RELATION, "_$!<Manager>!$_", 7},
        {23, pim::ENTITY_RELATION, "_$!<Brother>!$_", 2}, {23, pim::ENTITY_RELATION, "_$!<Sister>!$_", 13},
        {23, pim::ENTITY_RELATION, "_$!<Spouse>!$_", 14}, {23, pim::ENTITY_RELATION, "_$!<Other>!$_", 0}};
    // Instant-message service names, each paired by position with the code expected in data5: MSN
    // gives 2, QQ gives 5.
    const QStringList services = {"MSN", "Yahoo", "Skype", "AIM", "GaduGadu", "Facebook", "GoogleTalk", "Jabber", "ICQ", "QQ"};
    const QList<int> serviceCodes = {2, 3, 4, 1, 10, 11, 6, 8, 7, 5};
    // ABMultiValueEntryKey rowid 1 is 'service', so each entry row below with key 1 sets an IM
    // service.
    QString rows = QStringLiteral("INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Ann');"
                                  "INSERT INTO ABMultiValueEntryKey (rowid, value) VALUES (1, 'service');");
    // Several kinds share a word such as Home, so labels are de-duplicated first. Each distinct
    // text then gets one label row, numbered 1, 2, ... in the set's iteration order, and labelRow
    // remembers which row it got.
    QSet<QString> labels;
    for (const Word& w : words)
        labels.insert(QString::fromLatin1(w.label));
    QHash<QString, int> labelRow;
    for (const QString& l : labels) {
        labelRow.insert(l, int(labelRow.size()) + 1);
        rows += QStringLiteral("INSERT INTO ABMultiValueLabel (rowid, value) VALUES (%1, '%2');").arg(labelRow.value(l)).arg(l);
    }
    int uid = 0;
    // UIDs rise in the order of words, so within each kind the entities are expected in that same
    // order.
    for (const Word& w : words)
        rows += QStringLiteral("INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (%1, 1, %2, %3, '1');")
                    .arg(++uid)
                    .arg(w.property)
                    .arg(labelRow.value(QString::fromLatin1(w.label)));
    // Service rows have no label and take UIDs from 100 upwards, after every labelled row, so they
    // follow the three labelled IM entities.
    for (int i = 0; i < services.size(); ++i) {
        rows += QStringLiteral("INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (%1, 1, 13, NULL, '');"
                               "INSERT INTO ABMultiValueEntry VALUES (%1, 1, '%2');")
                    .arg(100 + i)
                    .arg(services[i]);
    }
    makeBook(rows);
    const QList<pim::_Contact> c = load();
    ASSERT_EQ(c.size(), 1);
    QHash<int, int> seen;
    for (const Word& w : words) {
        // seen counts how many entities of each kind have been checked so far, which gives the
        // index of the next one; this relies on entities of a kind keeping UID order.
        const pim::_Entity e = c[0].entities.value(w.kind).value(seen[w.kind]++);
        EXPECT_EQ(e.data.value(QStringLiteral("data2")), QVariant(w.code)) << w.label << " kind " << w.kind;
        EXPECT_FALSE(e.data.contains(QStringLiteral("data3"))) << w.label;
    }
    // Index 3 + i skips the Home, Work and Other IM entries that came first.
    for (int i = 0; i < services.size(); ++i)
        EXPECT_EQ(c[0].entities.value(pim::ENTITY_IM).value(3 + i).data.value(QStringLiteral("data5")), QVariant(serviceCodes[i]))
            << services[i].toStdString();
}

TEST_F(IOSContactsDbTest, AddressAndImEntries) {
    // Address and IM rows have a NULL value and carry their fields in ABMultiValueEntry, keyed
    // through ABMultiValueEntryKey. The second IM names a service outside the table, and property
    // 99 is one the reader does not map.
    makeBook(
        "INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Ann');"
        "INSERT INTO ABMultiValueLabel (rowid, value) VALUES (1, '_$!<Home>!$_');"
        "INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (10, 1, 5, 1, NULL);"
        "INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (11, 1, 13, 1, NULL);"
        "INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (12, 1, 13, 1, NULL);"
        "INSERT INTO ABMultiValue (UID, record_id, property, label, value) VALUES (13, 1, 99, 1, 'x');"
        "INSERT INTO ABMultiValueEntryKey (rowid, value) VALUES (1, 'Street'), (2, 'City'), (3, 'ZIP'), "
        "(4, 'CountryCode'), (5, 'username'), (6, 'service');"
        "INSERT INTO ABMultiValueEntry VALUES (10, 1, '1 Main St'), (10, 2, 'Springfield'), (10, 3, '62701'), "
        "(10, 4, 'us'), (11, 5, 'ann.lee'), (11, 6, 'Skype'), (12, 5, 'ann2'), (12, 6, 'Myspace');");
    const QList<pim::_Contact> c = load();
    ASSERT_EQ(c.size(), 1);
    const pim::_Entity address = c[0].entities.value(pim::ENTITY_ADDRESS).value(0);
    EXPECT_EQ(address.text(QStringLiteral("data4")), QStringLiteral("1 Main St"));
    // data1 is the formatted address: the street on the first line, then the city, a comma and the
    // postcode. The country code 'us' does not appear there, and data11 stays absent.
    EXPECT_EQ(address.text(QStringLiteral("data1")), QStringLiteral("1 Main St\nSpringfield, 62701"));
    EXPECT_EQ(address.data.value(QStringLiteral("data2")), QVariant(1));
    EXPECT_FALSE(address.data.contains(QStringLiteral("data11")));
    const QList<pim::_Entity> ims = c[0].entities.value(pim::ENTITY_IM);
    ASSERT_EQ(ims.size(), 2);
    EXPECT_EQ(ims[0].text(QStringLiteral("data1")), QStringLiteral("ann.lee"));
    EXPECT_EQ(ims[0].data.value(QStringLiteral("data5")), QVariant(4));
    EXPECT_EQ(ims[1].text(QStringLiteral("data1")), QStringLiteral("ann2"));
    // An unknown service name sets neither data5 nor data6.
    EXPECT_FALSE(ims[1].data.contains(QStringLiteral("data5")));
    EXPECT_FALSE(ims[1].data.contains(QStringLiteral("data6")));
    EXPECT_EQ(c[0].entities.size(), 3);  // name, address, IM: property 99 skipped
}

// The reader leaves the backup's files as they were and adds none beside them.
TEST_F(IOSContactsDbTest, LeavesTheFolderUnchanged) {
    // WAL journal mode is on, so opening the book could leave side files beside it; the snapshots
    // below catch any such file.
    makeBook("PRAGMA journal_mode=WAL; INSERT INTO ABPerson (ROWID, First) VALUES (1, 'Ann');");
    makeImages("INSERT INTO ABFullSizeImage VALUES (1, x'01');");
    const auto before = devicedbfixture::snapshot(dir.path());
    {
        IOSContactsDb db{QDir(dir.path())};
        EXPECT_EQ(db.load().size(), 1);
        // Checked once with the reader still open and once after it is destroyed, so neither
        // reading nor closing may touch the folder.
        EXPECT_EQ(devicedbfixture::snapshot(dir.path()), before);
    }
    EXPECT_EQ(devicedbfixture::snapshot(dir.path()), before);
}

TEST_F(IOSContactsDbTest, DamagedBookThrows) {
    // 4096 bytes of 'x' do not form an SQLite file; any std::exception from load is accepted.
    testutil::writeFile(book(), QByteArray(4096, 'x'));
    IOSContactsDb db{QDir(dir.path())};
    EXPECT_THROW(db.load(), std::exception);
}

}  // namespace
