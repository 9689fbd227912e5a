/*
 * Tests the SQLite-backed contact store: schema creation, loading, plain insertion, edits,
 * deletions, case-insensitive name lookup and merging under the local and iOS combine rules. Each
 * test gets a new temporary folder, and the fixture lazily opens a ContactsFile on contacts.db
 * inside it. ContactsFile exposes the protected connection, so tests can read rows with raw SQL
 * that the interface does not return. store() writes contacts row by row without any merge logic.
 * Merge scenarios are data-driven: each MergeCase stores its starting contacts, merges one
 * incoming contact inside a committed transaction, and then runs its own check.
 */
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"

#include "TestHelpers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using pim::_Contact;
using pim::_Entity;

// Gives the tests the connection, to look at rows the interface does not show.
class ContactsFile : public LocalContactsDb {
public:
    using LocalContactsDb::LocalContactsDb;
    // Calls ensureOpen before handing out db, so a test can query through this even when no
    // interface call has run yet.
    Sqlite3DB& connection() {
        ensureOpen();
        return db;
    }
    // Returns the first column of the first row as an integer, or -1 when there is no row, so a
    // missing row is never mistaken for a count of 0.
    qint64 rows(const QString& sql) {
        Sqlite3Cursor c = connection().queryThrow(sql);
        return c.moveNext() ? c.getInt64(0) : -1;
    }
    // The "<no row>" marker keeps a missing row from matching an expected empty string.
    QString text(const QString& sql) {
        Sqlite3Cursor c = connection().queryThrow(sql);
        return c.moveNext() ? c.getText(0) : QStringLiteral("<no row>");
    }
};

// Keys are Latin-1 column names such as "data1". The default id 0 is an entity not yet stored;
// insertData gives it a nonzero id (see the insertion test).
_Entity ent(std::initializer_list<std::pair<const char*, QVariant>> values, qint64 id = 0) {
    _Entity e(id, QString());
    for (const auto& [key, value] : values)
        e.data.insert(QString::fromLatin1(key), value);
    return e;
}

// Every test contact starts with id 0 and the same source id "phone-7"; entities are grouped by
// kind number, and QMap keeps the kinds in ascending order.
_Contact person(const QString& fullName, QMap<int, QList<_Entity>> entities = {}) {
    _Contact c(0, QStringLiteral("phone-7"), fullName);
    c.entities = std::move(entities);
    return c;
}

// Per-test fixture: each test gets its own temporary folder, so no file state carries from one
// test to the next.
class LocalContactsDbTest : public ::testing::Test {
protected:
    // local() and ios() both open this one path, so a test that used both would work on the same
    // file.
    QString path() const { return dir.filePath(QStringLiteral("contacts.db")); }
    // Created on first use, with the local combine rule.
    ContactsFile& local() {
        if (!local_)
            local_ = std::make_unique<ContactsFile>(path(), QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
        return *local_;
    }
    // Same file, but with the iOS combine rule, which changes how mergeContact matches and which
    // kinds it writes.
    ContactsFile& ios() {
        if (!ios_)
            ios_ = std::make_unique<ContactsFile>(path(), QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule));
        return *ios_;
    }
    // Stores a contact by plain insertion, as the device loaders do.
    _Contact store(ContactsFile& db, _Contact c) {
        // insertContact fills c.id, which the data rows below need as their contact_id.
        db.insertContact(c);
        // Iterates by reference so that insertData writes each new row id back into c. The
        // returned copy then carries those ids, as the deletion test relies on.
        for (auto it = c.entities.begin(); it != c.entities.end(); ++it)
            for (_Entity& e : it.value())
                db.insertData(c.id, it.key(), e);
        return c;
    }

    // Declared before local_ and ios_, so the databases are destroyed before the folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<ContactsFile> local_, ios_;
};

// Checks the on-disk schema with the external sqlite3 shell rather than through this code, so the
// file's layout is checked independently of LocalContactsDb. The test is skipped when no shell is
// installed.
TEST_F(LocalContactsDbTest, NewFolderGetsTheSchemaAsTheSqliteShellSeesIt) {
    EXPECT_EQ(local().count(), 0);
    EXPECT_TRUE(local().load().isEmpty());
    store(local(), person(QStringLiteral("Anna Berg"), {{2, {ent({{"data15", QByteArray("\x01\x02")}})}},
                                                         {3, {ent({{"data1", "+49 151"}, {"data2", 2}})}}}));
    // Closed first so the separate shell process reads the finished file.
    local().close();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    auto run = [&](const QString& sql) {
        QProcess p;
        // -readonly keeps the shell from changing the file; -batch makes it run the one statement
        // and exit.
        p.start(shell, {QStringLiteral("-batch"), QStringLiteral("-readonly"), path(), sql});
        EXPECT_TRUE(p.waitForFinished(testutil::kPatienceMs));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(run(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name")),
              QStringLiteral("contact\ncontact_group\ndata"));
    // Each column reads as "name type notnull pk": only _id is NOT NULL and the primary key.
    EXPECT_EQ(run(QStringLiteral("select group_concat(name||' '||type||' '||\"notnull\"||' '||pk, ', ') from pragma_table_info('contact')")),
              QStringLiteral("_id INTEGER 1 1, src_id TEXT 0 0, full_name TEXT 0 0"));
    EXPECT_EQ(run(QStringLiteral("select group_concat(name||' '||type, ', ') from pragma_table_info('contact_group')")),
              QStringLiteral("_id INTEGER, name TEXT"));
    QString dataCols = QStringLiteral("_id INTEGER, type INTEGER, contact_id INTEGER, src_id TEXT");
    for (int i = 1; i <= 14; ++i)
        dataCols += QStringLiteral(", data%1 TEXT ''").arg(i);
    dataCols += QStringLiteral(", data15 BLOB");
    EXPECT_EQ(run(QStringLiteral("select group_concat(rtrim(name||' '||type||' '||ifnull(dflt_value,'')), ', ') from pragma_table_info('data')")),
              dataCols);
    EXPECT_EQ(run(QStringLiteral("select group_concat(name, ' ') from (select name from sqlite_master where type='index' and name not like 'sqlite%' order by name)")),
              QStringLiteral("index_contacts_full_name index_contacts_full_name_nocase index_contacts_src_id "
                             "index_data_contact index_data_data index_data_src_id"));
    // The rows as another program reads them: a photo's hash and bytes, a phone's texts.
    EXPECT_EQ(run(QStringLiteral("select c.full_name||'|'||c.src_id||'|'||d.type||'|'||d.data1||'|'||d.data2||'|'||d.data4||'|'||"
                                 "ifnull(quote(d.data15),'') from data d join contact c on c._id=d.contact_id order by d.type")),
              QStringLiteral("Anna Berg|phone-7|2|||%1|X'0102'\nAnna Berg|phone-7|3|+49 151|2||NULL").arg(pim::bytesHash("\x01\x02")));
}

// load() skips contacts that have no data rows and sorts by full name case-sensitively, so "Bob"
// comes before "anna". It also replaces a photo's stored data4 with the hash of its data15 bytes,
// and it does not read data8 for kind 10.
TEST_F(LocalContactsDbTest, LoadReadsEveryKindBackInNameOrder) {
    // The explicit length of 16 keeps the bytes after the leading 0xff 0xd8 in the array.
    const QByteArray jpeg("\xff\xd8 picture bytes", 16);
    store(local(), person(QStringLiteral("anna"), {{3, {ent({{"data1", "+49 151"}, {"data2", 2}})}}}));
    const _Contact bob = store(local(), person(QStringLiteral("Bob"),
        {{2, {ent({{"data4", "stale"}, {"data15", jpeg}})}},
         {10, {ent({{"data1", "ACME"}, {"data4", "Boss"}, {"data8", "lost"}, {"data9", "kept"}})}},
         {12, {ent({{"data1", "Main St"}, {"data11", "DE"}})}}}));
    store(local(), person(QStringLiteral("Nobody")));  // no data rows: counted, not loaded

    EXPECT_EQ(local().count(), 3);
    const QList<_Contact> all = local().load();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].fullName, QStringLiteral("Bob"));
    EXPECT_EQ(all[1].fullName, QStringLiteral("anna"));
    EXPECT_EQ(all[1].srcId, QStringLiteral("phone-7"));
    // The integer 2 stored in data2 comes back as the text "2", because the column is TEXT.
    EXPECT_EQ(all[1].entities.value(3).first().text(QStringLiteral("data2")), QStringLiteral("2"));
    const _Contact& b = all[0];
    EXPECT_EQ(b.id, bob.id);
    const _Entity photo = b.entities.value(2).first();
    EXPECT_EQ(photo.data.value(QStringLiteral("data15")).toByteArray(), jpeg);
    // "stale" was overwritten when the row was inserted: data4 holds the hash of the photo bytes.
    EXPECT_EQ(photo.text(QStringLiteral("data4")), pim::bytesHash(jpeg));
    const _Entity org = b.entities.value(10).first();
    EXPECT_FALSE(org.data.contains(QStringLiteral("data8")));
    EXPECT_EQ(org.text(QStringLiteral("data9")), QStringLiteral("kept"));
    EXPECT_EQ(b.entities.value(12).first().text(QStringLiteral("data11")), QStringLiteral("DE"));
    EXPECT_EQ(local().loadContact(bob.id).entities.value(10).first().text(QStringLiteral("data4")), QStringLiteral("Boss"));
    // An unknown id yields a default contact: id 0 and no entities.
    EXPECT_EQ(local().loadContact(9999).id, 0);
    EXPECT_TRUE(local().loadContact(9999).entities.isEmpty());
}

// insertData fills the keys it writes but was not given (here data2 and data3 for kind 3) with
// empty strings, both in the row and in the caller's entity. It throws for kind 14 and writes no
// row.
TEST_F(LocalContactsDbTest, InsertDataStoresMissingKeysEmptyAndAddsThemToTheEntity) {
    _Contact c = person(QStringLiteral("A"));
    local().insertContact(c);
    _Entity phone = ent({{"data1", "123"}});
    local().insertData(c.id, 3, phone);
    EXPECT_NE(phone.id, 0);
    EXPECT_EQ(phone.data.value(QStringLiteral("data2")), QVariant(QString()));
    EXPECT_EQ(phone.data.value(QStringLiteral("data3")), QVariant(QString()));
    EXPECT_EQ(local().text(QStringLiteral("select data2 from data where _id=%1").arg(phone.id)), QString());
    _Entity unknown = ent({{"data1", "x"}});
    EXPECT_THROW(local().insertData(c.id, 14, unknown), std::runtime_error);
    // Only the first phone row exists: the failed kind-14 insert left nothing behind.
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from data")), 1);
}

// One lookup case: the name stored, the name asked for, and whether the lookup should find the
// stored contact.
struct NameCase { const char* name; const char* stored; const char* asked; bool found; };
class FindByFullName : public LocalContactsDbTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FindByFullName, MatchesTheWholeNameInAnyCase) {
    const NameCase& c = GetParam();
    const _Contact stored = store(local(), person(QString::fromUtf8(c.stored)));
    // A lookup that finds nothing returns 0.
    EXPECT_EQ(local().findContactByFullName(QString::fromUtf8(c.asked)), c.found ? stored.id : 0);
}

// The cases show a whole-name equality test with ASCII-only case folding. '_' and '%' are plain
// characters rather than LIKE wildcards, a quote is plain text, a prefix does not match, and
// letters outside ASCII keep their case.
INSTANTIATE_TEST_SUITE_P(
    Names, FindByFullName,
    ::testing::Values(NameCase{"otherCase", "John Smith", "JOHN SMITH", true},
                      NameCase{"exact", "A_B", "A_B", true},
                      NameCase{"underscoreIsLiteral", "AxB", "A_B", false},
                      NameCase{"percentIsLiteral", "1000 Hz", "1%", false},
                      NameCase{"percentItself", "100%", "100%", true},
                      NameCase{"backslash", "a\\b", "A\\B", true},
                      NameCase{"prefixIsNotTheName", "John Smith", "John", false},
                      NameCase{"quoteIsText", "O'Brien", "o'brien", true},
                      NameCase{"otherLettersKeepTheirCase", "\xc3\x84rger", "\xc3\xa4rger", false}),
    [](const auto& i) { return std::string(i.param.name); });

// The statement here is written to match the lookup, and its plan must use the NOCASE index.
// Without that index the planner would scan the contact table.
TEST_F(LocalContactsDbTest, FullNameLookUpUsesAnIndex) {
    Sqlite3Sql sql("explain query plan select _id,src_id from contact where full_name = ? collate nocase limit 1");
    sql.addTextParam(QStringLiteral("john smith"));
    Sqlite3Cursor c = local().connection().queryThrow(sql);
    QString plan;
    // The plan can have several rows; all their detail texts are joined so that the index name is
    // found in any of them.
    while (c.moveNext())
        plan += c.getText(QStringLiteral("detail"));
    EXPECT_TRUE(plan.contains(QLatin1String("index_contacts_full_name_nocase"))) << plan.toStdString();
}

// One merge scenario: what is stored first, what comes in, and what must hold.
struct MergeCase {
    const char* name;
    // true selects the iOS combine rule, false the local one.
    bool iosRule;
    // Contacts written by plain insertion before the merge.
    std::function<QList<_Contact>()> before;
    std::function<_Contact()> incoming;
    // Runs after the commit. It gets the merged contact, the entities the merge wrote grouped by
    // kind, and whether a matching contact already existed.
    std::function<void(ContactsFile&, const _Contact& stored, const QMap<int, QList<_Entity>>& written, bool existed)> check;
};

class MergeContact : public LocalContactsDbTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeContact, Merges) {
    const MergeCase& c = GetParam();
    ContactsFile& db = c.iosRule ? ios() : local();
    for (const _Contact& pre : c.before())
        store(db, pre);
    // The merge runs inside a transaction that is committed before the check runs, just as a
    // caller would wrap it.
    db.beginTransaction();
    _Contact stored;
    // Starts as true, so the checks that expect false show that mergeContact itself cleared the
    // flag.
    bool existed = !false;
    const QMap<int, QList<_Entity>> written = db.mergeContact(c.incoming(), stored, &existed);
    db.endTransaction(true);
    c.check(db, stored, written, existed);
}

const QString kAnna = QStringLiteral("Anna Berg");

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeContact,
    ::testing::Values(
        MergeCase{"newContact", false, [] { return QList<_Contact>(); },
                  [] {
                      // Two entities of kind 1 are given, but only the first, "Anna", is stored.
                      // The source ids given here are not kept: the contact row and both data rows
                      // get an empty src_id.
                      _Contact c = person(kAnna, {{1, {ent({{"data2", "Anna"}}), ent({{"data2", "Second"}})}},
                                                  {3, {ent({{"data1", "123"}})}}});
                      c.entities[1][0].srcId = QStringLiteral("n1");
                      c.entities[3][0].srcId = QStringLiteral("p1");
                      return c;
                  },
                  [](ContactsFile& db, const _Contact& stored, const auto& written, bool existed) {
                      EXPECT_FALSE(existed);
                      EXPECT_NE(stored.id, 0);
                      // The contact row also gets an empty src_id rather than the incoming
                      // "phone-7".
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from contact where src_id=''")), 1);
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=1")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data2 from data where type=1")), QStringLiteral("Anna"));
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where src_id=''")), 2);
                      EXPECT_EQ(written.keys(), (QList<int>{1, 3}));
                      EXPECT_NE(written.value(3).first().id, 0);
                  }},
        MergeCase{"sameNameOtherCase", false,
                  [] { return QList<_Contact>{person(kAnna, {{3, {ent({{"data1", "123"}})}}})}; },
                  [] { return person(QStringLiteral("ANNA BERG"), {{3, {ent({{"data1", "456"}})}}}); },
                  [](ContactsFile& db, const _Contact& stored, const auto&, bool existed) {
                      // "ANNA BERG" matches the stored "Anna Berg" without regard to case. The
                      // stored name is kept, and the new number is added as a second phone row.
                      EXPECT_TRUE(existed);
                      EXPECT_EQ(stored.fullName, kAnna);
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from contact")), 1);
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=3")), 2);
                  }},
        MergeCase{"nothingKeptLeavesABareContact", false, [] { return QList<_Contact>(); },
                  [] { return person(QStringLiteral("Bare")); },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool existed) {
                      // A contact without entities is still inserted, so count() sees it; load()
                      // omits it because it has no data rows.
                      EXPECT_FALSE(existed);
                      EXPECT_TRUE(written.isEmpty());
                      EXPECT_EQ(db.count(), 1);
                      EXPECT_TRUE(db.load().isEmpty());
                  }},
        MergeCase{"secondPhotoUpdatesInPlace", true,
                  [] { return QList<_Contact>{person(kAnna, {{2, {ent({{"data15", QByteArray("old")}})}}})}; },
                  [] { return person(kAnna, {{2, {ent({{"data15", QByteArray("new")}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool) {
                      // Under the iOS rule a second photo updates the existing row: one row, the
                      // same id, the new bytes, and data4 recomputed as the hash of "new".
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=2")), 1);
                      const _Entity photo = db.load().first().entities.value(2).first();
                      EXPECT_EQ(photo.id, written.value(2).first().id);
                      EXPECT_EQ(photo.data.value(QStringLiteral("data15")).toByteArray(), QByteArray("new"));
                      EXPECT_EQ(photo.text(QStringLiteral("data4")), pim::bytesHash("new"));
                      EXPECT_EQ(written.value(2).first().text(QStringLiteral("data4")), pim::bytesHash("new"));
                  }},
        MergeCase{"newEntitiesKeepEveryStoredColumn", false, [] { return QList<_Contact>(); },
                  [] {
                      return person(kAnna, {{5, {ent({{"data1", "Nan"}, {"data2", "1"}, {"data3", "short"}})}},
                                            {10, {ent({{"data1", "ACME"}, {"data2", "1"}, {"data4", "Boss"},
                                                       {"data6", "runs it"}, {"data9", "Room 1"}})}},
                                            {12, {ent({{"data1", "PO 7, Town"}, {"data5", "PO 7"}, {"data6", "Old Town"}})}}});
                  },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool) {
                      // A new contact keeps every column given for kinds 5, 10 and 12, not just
                      // the ones used to match.
                      EXPECT_EQ(db.text(QStringLiteral("select data2||'/'||data3 from data where type=5")), QStringLiteral("1/short"));
                      EXPECT_EQ(db.text(QStringLiteral("select data2||'/'||data6||'/'||data9 from data where type=10")),
                                QStringLiteral("1/runs it/Room 1"));
                      EXPECT_EQ(db.text(QStringLiteral("select data5||'/'||data6 from data where type=12")), QStringLiteral("PO 7/Old Town"));
                      EXPECT_EQ(written.value(12).first().text(QStringLiteral("data5")), QStringLiteral("PO 7"));
                  }},
        MergeCase{"newEntityOfAStoredContactKeepsEveryColumn", false,
                  [] { return QList<_Contact>{person(kAnna, {{3, {ent({{"data1", "1"}})}}})}; },
                  [] { return person(kAnna, {{12, {ent({{"data1", "x"}, {"data5", "PO 7"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool existed) {
                      // The same holds when a stored contact gains an entity of a kind it did not
                      // have yet.
                      EXPECT_TRUE(existed);
                      EXPECT_EQ(db.text(QStringLiteral("select data5 from data where type=12")), QStringLiteral("PO 7"));
                  }},
        MergeCase{"matchedEntityTakesOnlyTheMergeKeys", false,
                  [] { return QList<_Contact>{person(kAnna, {{12, {ent({{"data1", "x"}, {"data5", "PO old"}})}}})}; },
                  [] { return person(kAnna, {{12, {ent({{"data1", "x"}, {"data4", "Main St"}, {"data5", "PO new"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=12")), 1);
                      // The incoming entity matches the stored one on data1 "x". It takes data4
                      // from the incoming side, but data5 keeps the stored "PO old".
                      EXPECT_EQ(db.text(QStringLiteral("select data4||'/'||data5 from data where type=12")), QStringLiteral("Main St/PO old"));
                  }},
        MergeCase{"secondNicknameOverwrites", false,
                  [] { return QList<_Contact>{person(kAnna, {{5, {ent({{"data1", "Annie"}})}}})}; },
                  [] { return person(kAnna, {{5, {ent({{"data1", "Nan"}}), ent({{"data1", "Nanni"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      // Kind 5 allows one row per contact: each incoming nickname overwrites it in
                      // turn, so the last one, "Nanni", stays.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=5")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data1 from data where type=5")), QStringLiteral("Nanni"));
                  }},
        MergeCase{"newSingleKindTwiceGivesOneRow", false, [] { return QList<_Contact>(); },
                  [] { return person(kAnna, {{10, {ent({{"data1", "ACME"}}), ent({{"data1", "Initech"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      // The same one-row rule holds for kind 10 on a new contact: "Initech", the
                      // later of the two, stays.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=10")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data1 from data where type=10")), QStringLiteral("Initech"));
                  }},
        MergeCase{"emptyValueNeverClears", false,
                  [] { return QList<_Contact>{person(kAnna, {{3, {ent({{"data1", "123"}, {"data2", "3"}, {"data3", "Desk"}})}}})}; },
                  [] { return person(kAnna, {{3, {ent({{"data1", "123"}, {"data2", 2}, {"data3", ""}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=3")), 1);
                      // data2 is updated from "3" to 2, but the empty incoming data3 leaves "Desk"
                      // in place.
                      EXPECT_EQ(db.text(QStringLiteral("select data2||'/'||data3 from data where type=3")), QStringLiteral("2/Desk"));
                  }},
        MergeCase{"groupGetsItsIdFromTheGroupTable", false, [] { return QList<_Contact>(); },
                  [] { return person(kAnna, {{7, {ent({{"data1", "77"}, {"data2", "Friends"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool) {
                      // data1 "77" is not stored: the row gets the id of the contact_group row
                      // named by data2, and the written entity carries the same id.
                      const qint64 gid = db.rows(QStringLiteral("select _id from contact_group where name='Friends'"));
                      EXPECT_GT(gid, 0);
                      EXPECT_EQ(db.text(QStringLiteral("select data1 from data where type=7")), QString::number(gid));
                      EXPECT_EQ(written.value(7).first().data.value(QStringLiteral("data1")).toLongLong(), gid);
                  }},
        MergeCase{"iosRuleWritesNoGroups", true, [] { return QList<_Contact>(); },
                  [] { return person(kAnna, {{7, {ent({{"data1", "77"}, {"data2", "Friends"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool) {
                      // The iOS rule drops kind 7: no membership row, no group, and nothing in
                      // written.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=7")), 0);
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from contact_group")), 0);
                      EXPECT_FALSE(written.contains(7));
                  }},
        MergeCase{"equalOnMatchKeysGivesOneRow", false, [] { return QList<_Contact>(); },
                  [] {
                      return person(kAnna, {{4, {ent({{"data1", "a@b.c"}, {"data2", 1}, {"data3", ""}}),
                                                 ent({{"data1", "a@b.c"}, {"data2", 2}, {"data3", ""}}),
                                                 ent({{"data1", "a@b.c"}, {"data2", 2}, {"data3", ""}})}}});
                  },
                  [](ContactsFile& db, const _Contact&, const auto& written, bool) {
                      // All three e-mails share data1 and data3, so they merge into one row that
                      // ends with the last data2. written has two entries with one id, because the
                      // third equals the row as it is then stored and adds nothing.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=4")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data2 from data where type=4")), QStringLiteral("2"));
                      ASSERT_EQ(written.value(4).size(), 2);
                      EXPECT_EQ(written.value(4)[0].id, written.value(4)[1].id);
                  }},
        MergeCase{"localEventsOfOneDateAreOne", false,
                  [] { return QList<_Contact>{person(kAnna, {{6, {ent({{"data1", "1990-05-01"}, {"data2", "3"}})}}})}; },
                  [] { return person(kAnna, {{6, {ent({{"data1", "1990-05-01"}, {"data2", "1"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      // The local rule matches events by date alone, so the type is updated in
                      // place. Under the iOS rule the different type gives a second row.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=6")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data2 from data where type=6")), QStringLiteral("1"));
                  }},
        MergeCase{"iosEventsOfOneDateTwoTypes", true,
                  [] { return QList<_Contact>{person(kAnna, {{6, {ent({{"data1", "1990-05-01"}, {"data2", "3"}})}}})}; },
                  [] { return person(kAnna, {{6, {ent({{"data1", "1990-05-01"}, {"data2", "1"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=6")), 2);
                  }},
        MergeCase{"localImCustomProtocolsDiffer", false,
                  [] { return QList<_Contact>{person(kAnna, {{8, {ent({{"data1", "anna"}, {"data5", "-1"}, {"data6", "Foo"}})}}})}; },
                  [] { return person(kAnna, {{8, {ent({{"data1", "anna"}, {"data5", "-1"}, {"data6", "Bar"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      // The local rule tells custom protocols apart by data6, so "Bar" adds a
                      // second row. Under the iOS rule both match one row.
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=8")), 2);
                  }},
        MergeCase{"iosImCustomProtocolsSame", true,
                  [] { return QList<_Contact>{person(kAnna, {{8, {ent({{"data1", "anna"}, {"data5", "-1"}, {"data6", "Foo"}})}}})}; },
                  [] { return person(kAnna, {{8, {ent({{"data1", "anna"}, {"data5", "-1"}, {"data6", "Bar"}})}}}); },
                  [](ContactsFile& db, const _Contact&, const auto&, bool) {
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data where type=8")), 1);
                      EXPECT_EQ(db.text(QStringLiteral("select data6 from data where type=8")), QStringLiteral("Foo"));  // no merge key
                  }},
        MergeCase{"unchangedContactWritesNothing", false,
                  [] { return QList<_Contact>{person(kAnna, {{3, {ent({{"data1", "1"}, {"data2", "2"}, {"data3", ""}})}}})}; },
                  [] { return person(kAnna, {{3, {ent({{"data1", "1"}, {"data2", "2"}, {"data3", ""}})}}}); },
                  [](ContactsFile& db, const _Contact& stored, const auto& written, bool existed) {
                      // An incoming contact identical to the stored one writes nothing, yet stored
                      // still returns the existing entity from the file.
                      EXPECT_TRUE(existed);
                      EXPECT_TRUE(written.isEmpty());
                      EXPECT_EQ(stored.entities.value(3).size(), 1);
                      EXPECT_EQ(db.rows(QStringLiteral("select count(*) from data")), 1);
                  }}),
    [](const auto& i) { return std::string(i.param.name); });

// A rule that fails on the e-mail kind, to break a merge half-way.
class FailingRule : public LocalDbCombineRule {
public:
    // Throws for pim::ENTITY_EMAIL and delegates every other kind, so a merge fails part way once
    // it asks about that kind.
    QStringList mergeFields(int kind, bool* single) const override {
        if (kind == pim::ENTITY_EMAIL)
            throw std::runtime_error("rule failed");
        return LocalDbCombineRule::mergeFields(kind, single);
    }
};

// mergeContact lets the exception through without ending the transaction. The caller rolls back,
// and nothing written before the throw stays.
TEST_F(LocalContactsDbTest, FailedMergeIsRolledBackWholeByTheCaller) {
    ContactsFile db(path(), QSharedPointer<AbsContactCombineRule>(new FailingRule));
    db.beginTransaction();
    _Contact stored;
    bool existed = false;
    EXPECT_THROW(db.mergeContact(person(kAnna, {{3, {ent({{"data1", "1"}})}}, {4, {ent({{"data1", "a@b"}})}}}), stored, &existed),
                 std::runtime_error);
    db.endTransaction(false);
    // A depth of 0 shows that the rollback closed the transaction the test began.
    EXPECT_EQ(db.connection().tranDepth(), 0);
    EXPECT_EQ(db.count(), 0);
    // The connection is usable and not stuck in a transaction.
    _Contact c = person(QStringLiteral("Later"));
    db.insertContact(c);
    db.close();
    // count() after close() reopens the file and sees the contact inserted after the rollback, so
    // that insert was kept.
    EXPECT_EQ(db.count(), 1);
}

// updateData rewrites the columns of the entity's kind from the entity. It recomputes the photo
// hash from data15 regardless of the data4 given, and it never writes data8 for kind 10.
TEST_F(LocalContactsDbTest, EditsRewriteTheKindsColumns) {
    _Contact c = store(local(), person(kAnna,
        {{2, {ent({{"data15", QByteArray("pic")}})}},
         {10, {ent({{"data1", "ACME"}})}},
         {12, {ent({{"data1", "x"}})}},
         {3, {ent({{"data1", "1"}, {"data2", "2"}, {"data3", "Desk"}})}}}));
    // data8 is set by raw SQL because the interface does not write it for kind 10; its survival
    // below shows that updateData leaves it alone.
    local().connection().executeThrow(QStringLiteral("update data set data8='keep' where type=10"));

    _Entity photo = c.entities[2].first();
    photo.data[QStringLiteral("data4")] = QStringLiteral("outdated");
    photo.data[QStringLiteral("data15")] = QByteArray("pic2");
    local().updateData(2, photo);
    EXPECT_EQ(local().text(QStringLiteral("select data4 from data where type=2")), pim::bytesHash("pic2"));

    _Entity address = c.entities[12].first();
    for (int i = 1; i <= 11; ++i)
        address.data[QStringLiteral("data%1").arg(i)] = QStringLiteral("a%1").arg(i);
    local().updateData(12, address);
    EXPECT_EQ(local().text(QStringLiteral("select data1||data5||data11 from data where type=12")), QStringLiteral("a1a5a11"));

    _Entity org = c.entities[10].first();
    org.data[QStringLiteral("data7")] = QStringLiteral("seven");
    org.data[QStringLiteral("data8")] = QStringLiteral("ignored");
    local().updateData(10, org);
    EXPECT_EQ(local().text(QStringLiteral("select data7||'/'||data8 from data where type=10")), QStringLiteral("seven/keep"));

    // A new entity with only data1 set, reusing the stored id: data2 and data3 become empty, and
    // src_id takes "dev-9".
    _Entity phone(c.entities[3].first().id, QStringLiteral("dev-9"));
    phone.data[QStringLiteral("data1")] = QStringLiteral("555");
    local().updateData(3, phone);
    EXPECT_EQ(local().text(QStringLiteral("select src_id||'/'||data1||'/'||data2||'/'||data3 from data where type=3")),
              QStringLiteral("dev-9/555//"));

    c.fullName = QStringLiteral("Anna Lind");
    c.srcId = QStringLiteral("s2");
    local().updateContact(c);
    EXPECT_EQ(local().loadContact(c.id).fullName, QStringLiteral("Anna Lind"));
    // The update functions set a source id by row id; the replace functions rename it wherever the
    // old value appears. The loads below see the final values.
    local().updateContactSrcId(c.id, QStringLiteral("s3"));
    local().replaceContactSrcId(QStringLiteral("s3"), QStringLiteral("s4"));
    local().updateDataSrcId(phone.id, QStringLiteral("d1"));
    local().replaceDataSrcId(QStringLiteral("d1"), QStringLiteral("d2"));
    EXPECT_EQ(local().loadContact(c.id).srcId, QStringLiteral("s4"));
    EXPECT_EQ(local().loadContact(c.id).entities.value(3).first().srcId, QStringLiteral("d2"));
    // Kind 14 is rejected on update as well as on insert.
    EXPECT_THROW(local().updateData(14, phone), std::exception);
}

// Groups, memberships and rows each have their own delete. Deleting a contact removes its data
// rows, while deleting a group leaves membership rows that still hold its id.
TEST_F(LocalContactsDbTest, DeletionsLeaveWhatTheyShould) {
    const qint64 gid = local().insertGroup(QStringLiteral("Team"));  // opens the file as every operation does
    _Contact a = store(local(), person(kAnna, {{3, {ent({{"data1", "1"}})}}, {4, {ent({{"data1", "a@b"}})}}}));
    _Contact b = store(local(), person(QStringLiteral("Bo"), {{3, {ent({{"data1", "2"}})}}}));
    local().setContactGroup(a.id, gid, QStringLiteral("Team"));
    const _Entity member = local().setContactGroup(b.id, gid, QStringLiteral("Team"));
    EXPECT_EQ(member.data.value(QStringLiteral("data1")).toLongLong(), gid);
    // A second call for the same contact and group replaces the membership, so there is one kind-7
    // row for each contact.
    local().setContactGroup(b.id, gid, QStringLiteral("Team"));  // replaces, does not add
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from data where type=7")), 2);
    // insertGroup matches names without regard to case and returns the existing id for "TEAM". In
    // "T_am" the underscore is literal, so it makes a new group.
    EXPECT_EQ(local().insertGroup(QStringLiteral("TEAM")), gid);
    EXPECT_NE(local().insertGroup(QStringLiteral("T_am")), gid);

    local().deleteContact(a.id);
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from data where contact_id=%1").arg(a.id)), 0);
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from contact where _id=%1").arg(a.id)), 0);
    // Both groups remain after a member contact is deleted.
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from contact_group")), 2);

    local().deleteGroup(gid);
    // Only b's membership row is left, and it still holds the deleted group's id.
    EXPECT_EQ(local().text(QStringLiteral("select data1 from data where type=7")), QString::number(gid));

    local().deleteData(b.entities[3].first().id);
    EXPECT_EQ(local().rows(QStringLiteral("select count(*) from data where type=3")), 0);
    // Deleting ids that do not exist raises no error.
    EXPECT_NO_THROW(local().deleteData(424242));
    EXPECT_NO_THROW(local().deleteContact(-1));
    EXPECT_EQ(local().loadGroups().size(), 1);
}

// deleteDatabase does nothing when there is no file and removes the file otherwise. load()
// afterwards returns nothing, and discardDatabase leaves no file and the connection closed.
TEST_F(LocalContactsDbTest, DeleteAndDiscardTheFile) {
    local().deleteDatabase();  // no file: nothing
    store(local(), person(kAnna, {{3, {ent({{"data1", "1"}})}}}));
    local().deleteDatabase();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(local().load().isEmpty());
    local().discardDatabase();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(local().isOpen());
}

}  // namespace
