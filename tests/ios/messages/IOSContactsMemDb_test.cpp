#include "ios/messages/IOSContactsMemDb.h"

#include "core/MsgStore.h"
#include "ios/messages/IOS6MessageDb.h"
#include "localdb/CountryLibDb.h"
#include "MsgFixture.h"

#include "TestHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char kAddressBook[] = "file-relay/var/mobile/Library/AddressBook/AddressBook.sqlitedb";
const char kImages[] = "file-relay/var/mobile/Library/AddressBook/AddressBookImages.sqlitedb";

void setTime(const QString& path, qint64 secs) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), QFileDevice::FileModificationTime));
}

class IOSContactsMemDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        national = CountryLibDb(QStringLiteral("234")).currentCountry().toInternational(QStringLiteral("07911 123456"));
        ASSERT_FALSE(national.isEmpty());
    }
    QDir folder() const { return QDir(dir.path()); }
    QString path(const char* rel) const { return folder().absoluteFilePath(QString::fromLatin1(rel)); }

    void run(const QString& file, const QString& script) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        Sqlite3DB db;
        db.openThrow(file, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        ASSERT_EQ(db.exec(script, error), 0) << error.toStdString();
    }
    void makeAddressBook(qint64 time) {
        run(path(kAddressBook),
            "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT);"
            "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, value TEXT);"
            "INSERT INTO ABPerson VALUES (1, 'Ann', ' Lee ', '');"
            "INSERT INTO ABPerson VALUES (2, 'Bob', 'Day', ' J ');"
            "INSERT INTO ABMultiValue VALUES (1, 1, 3, '07911 123456');"
            "INSERT INTO ABMultiValue VALUES (2, 1, 3, '07911-123456');"  // the same number once normalised
            "INSERT INTO ABMultiValue VALUES (3, 1, 4, 'ann@example.com');"  // not a phone number
            "INSERT INTO ABMultiValue VALUES (4, 2, 3, '+15550001');");
        setTime(path(kAddressBook), time);
    }
    void makeImages() {
        run(path(kImages),
            "CREATE TABLE ABThumbnailImage (record_id INTEGER, data BLOB);"
            "INSERT INTO ABThumbnailImage VALUES (1, x'01');"
            "INSERT INTO ABThumbnailImage VALUES (1, x'0203');"
            "INSERT INTO ABThumbnailImage VALUES (99, x'ff');");
    }
    // Files of unfinished builds left in the folder.
    QStringList buildFiles() const {
        return folder().entryList({QStringLiteral("ct-phone.db.building*")}, QDir::Files | QDir::Hidden);
    }
    qint64 telRows() const { return msgfixture::scalar(path("ct-phone.db"), QStringLiteral("select count(*) from tel")); }

    QTemporaryDir dir;
    QString national;
};

TEST_F(IOSContactsMemDbTest, NoAddressBookNoIndex) {
    IOSContactsMemDb index(folder(), QStringLiteral("234"));
    index.open();
    EXPECT_FALSE(index.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path("ct-phone.db")));
    EXPECT_TRUE(IOSContactsMemDb::personName(index.findPerson(QStringLiteral("+1"))).isEmpty());
}

TEST_F(IOSContactsMemDbTest, BuildsFromTheAddressBookAndFindsPeople) {
    makeAddressBook(1600000000);
    makeImages();
    IOSContactsMemDb index(folder(), QStringLiteral("234"));
    index.open();
    ASSERT_TRUE(index.isOpen());
    EXPECT_EQ(fileModifiedTime(path("ct-phone.db")), 1600000000) << "stamped with the address book's time";
    EXPECT_TRUE(buildFiles().isEmpty()) << buildFiles().join(' ').toStdString();
    EXPECT_EQ(telRows(), 2);

    const _PhonePerson ann = index.findPerson(national);
    EXPECT_EQ(IOSContactsMemDb::personName(ann), QStringLiteral("Ann Lee"));
    EXPECT_EQ(ann.photo, QByteArray("\x02\x03")) << "the last thumbnail read";
    const _PhonePerson bob = index.findPerson(QStringLiteral("+15550001"));
    EXPECT_EQ(IOSContactsMemDb::personName(bob), QStringLiteral("Bob J Day"));
    EXPECT_TRUE(bob.photo.isEmpty());
    EXPECT_TRUE(index.findPerson(QStringLiteral("+999")).first.isEmpty());
    EXPECT_THROW(index.executeThrow("insert into tel values (9, 'x')"), std::exception) << "opened read-only";
}

TEST_F(IOSContactsMemDbTest, RebuildsOnlyWhenTheAddressBookIsNewer) {
    makeAddressBook(1600000000);
    { IOSContactsMemDb index(folder(), QStringLiteral("234")); index.open(); }
    // A marker row shows whether the next open rebuilt the file.
    run(path("ct-phone.db"), QStringLiteral("insert into tel values (77, 'marker')"));
    setTime(path("ct-phone.db"), 1600000000);
    { IOSContactsMemDb index(folder(), QStringLiteral("234")); index.open(); }
    EXPECT_EQ(telRows(), 3) << "same time: no rebuild";

    // A "-wal" file decides alone: older than the index, no rebuild, even
    // when the main file is newer.
    testutil::writeFile(path(kAddressBook) + QStringLiteral("-wal"), QByteArray());
    setTime(path(kAddressBook) + QStringLiteral("-wal"), 1500000000);
    setTime(path(kAddressBook), 1700000000);
    { IOSContactsMemDb index(folder(), QStringLiteral("234")); index.open(); }
    EXPECT_EQ(telRows(), 3);

    setTime(path(kAddressBook) + QStringLiteral("-wal"), 1650000000);
    { IOSContactsMemDb index(folder(), QStringLiteral("234")); index.open(); }
    EXPECT_EQ(telRows(), 2) << "rebuilt";
    EXPECT_EQ(fileModifiedTime(path("ct-phone.db")), 1650000000);
}

TEST_F(IOSContactsMemDbTest, FailedRebuildKeepsThePreviousIndex) {
    makeAddressBook(1600000000);
    { IOSContactsMemDb index(folder(), QStringLiteral("234")); index.open(); }
    const QByteArray before = testutil::readFile(path("ct-phone.db"));

    run(path(kAddressBook), QStringLiteral("DROP TABLE ABMultiValue"));
    setTime(path(kAddressBook), 1700000000);
    IOSContactsMemDb index(folder(), QStringLiteral("234"));
    EXPECT_THROW(index.open(), std::exception);
    EXPECT_FALSE(index.isOpen());
    EXPECT_EQ(testutil::readFile(path("ct-phone.db")), before);
    EXPECT_TRUE(buildFiles().isEmpty()) << buildFiles().join(' ').toStdString();
    EXPECT_EQ(fileModifiedTime(path("ct-phone.db")), 1600000000) << "still older: the next open tries again";
}

// Another object on the same folder may be building at the same moment: its
// half-built file is neither removed nor taken as the index.
TEST_F(IOSContactsMemDbTest, RebuildLeavesAnotherBuildersFileAlone) {
    makeAddressBook(1600000000);
    const QString foreign = path("ct-phone.db") + QStringLiteral(".building");
    run(foreign, QStringLiteral("CREATE TABLE person(rowid INTEGER PRIMARY KEY); CREATE TABLE tel(person_id, number);"));
    const QByteArray before = testutil::readFile(foreign);

    IOSContactsMemDb index(folder(), QStringLiteral("234"));
    index.open();
    ASSERT_TRUE(index.isOpen());
    EXPECT_EQ(testutil::readFile(foreign), before);
    EXPECT_EQ(telRows(), 2);
    EXPECT_EQ(buildFiles(), QStringList{QStringLiteral("ct-phone.db.building")});
}

struct NameCase { const char* name; const char* first; const char* middle; const char* last; const char* full; };
class PersonName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PersonName, JoinsFirstMiddleLast) {
    const NameCase& c = GetParam();
    _PhonePerson p;
    p.first = QString::fromUtf8(c.first);
    p.middle = QString::fromUtf8(c.middle);
    p.last = QString::fromUtf8(c.last);
    EXPECT_EQ(IOSContactsMemDb::personName(p), QString::fromUtf8(c.full));
}

INSTANTIATE_TEST_SUITE_P(Names, PersonName,
                         ::testing::Values(NameCase{"firstLast", "Ann", "", "Lee", "Ann Lee"},
                                           NameCase{"lastOnly", "", "", "  Lee  ", "Lee"},
                                           NameCase{"all", "Ann", " B ", "Lee", "Ann B Lee"},
                                           NameCase{"empty", "", "", "", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

// A device cache: names and pictures come from the address book beside the
// message database, also replacing what the handle's own columns hold.
TEST_F(IOSContactsMemDbTest, MessageReaderTakesNamesFromTheIndex) {
    makeAddressBook(1600000000);
    msgfixture::Builder b;
    IOS6MessageDb db(folder(), QStringLiteral("234"), true);
    _MsgHandle* ann = b.handle(national);
    _MsgHandle* stranger = b.handle(QStringLiteral("+15559999"));
    stranger->_ct_name = QStringLiteral("Stored name");
    db.insertChat(*b.chat(QStringLiteral("SMS;+;chat1"), {ann, stranger}));

    QSharedPointer<_MsgStore> store;
    resetMsgStore(store);
    db.chats(store);
    ASSERT_EQ(store->handles.size(), 2);
    for (const _MsgHandle* h : store->handles) {
        if (h->id == national)
            EXPECT_EQ(h->_ct_name, QStringLiteral("Ann Lee"));
        else
            EXPECT_TRUE(h->_ct_name.isEmpty()) << "no match empties the name";
    }
}

}  // namespace
