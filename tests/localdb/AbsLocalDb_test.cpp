#include "localdb/AbsDb.h"
#include "localdb/AbsLocalDb.h"

#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A per-kind file in its simplest form: one schema, no upgrade.
class ScriptDb : public AbsLocalDb {
public:
    ScriptDb(const QString& path, QString schema) : AbsLocalDb(path), schema_(std::move(schema)) {}
    void open() override { openOrCreate(schema_); }
    qint64 count() { return countRows("select count(*) from playlists"); }
    Sqlite3DB& connection() { ensureOpen(); return db; }

private:
    QString schema_;
};

class MemoryDb : public AbsDb {
public:
    void open() override {
        if (!isOpen()) {
            openThrow(QStringLiteral(":memory:"), ReadWrite | Create);
            executeThrow("create table \"odd name\" (a, b)");
        }
    }
};

class AbsLocalDbTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(AbsLocalDbTest, CountCreatesTheFileFromTheSchema) {
    ScriptDb db(file("playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.count(), 0);
    EXPECT_TRUE(QFile::exists(file("playlists.db")));
    EXPECT_TRUE(db.connection().tableExists(QStringLiteral("playlists")));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("playlists.db")});
}

TEST_F(AbsLocalDbTest, FailingScriptLeavesNoFile) {
    ScriptDb db(file("broken.db"), QStringLiteral(":/test/broken_schema.sql"));
    EXPECT_THROW(db.open(), std::exception);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(db.count(), 0);  // count swallows the same failure
    EXPECT_FALSE(QFile::exists(file("broken.db")));
}

TEST_F(AbsLocalDbTest, MissingSchemaResourceThrowsAndLeavesNoFile) {
    ScriptDb db(file("x.db"), QStringLiteral(":/res/no_such_schema.sql"));
    EXPECT_THROW(db.beginTransaction(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(file("x.db")));
}

TEST_F(AbsLocalDbTest, FileThatCannotBeCreatedFailsEveryOperationButCount) {
    ScriptDb db(file("no/such/folder/playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    EXPECT_THROW(db.beginTransaction(), std::runtime_error);
    EXPECT_THROW(db.endTransaction(true), std::runtime_error);
    EXPECT_NO_THROW(db.endTransaction(false));  // nothing to roll back
    EXPECT_EQ(db.count(), 0);
}

TEST_F(AbsLocalDbTest, EmptyFileLeftByAnInterruptedCreationGetsTheSchema) {
    testutil::writeFile(file("playlists.db"), QByteArray());
    ScriptDb db(file("playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    EXPECT_TRUE(db.connection().tableExists(QStringLiteral("playlists")));
}

TEST_F(AbsLocalDbTest, CorruptFileIsAnErrorAndStaysUntouched) {
    const QByteArray junk("this is not a database, but somebody's data");
    testutil::writeFile(file("playlists.db"), junk);
    ScriptDb db(file("playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    EXPECT_THROW(db.open(), std::exception);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(testutil::readFile(file("playlists.db")), junk);
}

TEST_F(AbsLocalDbTest, DeleteDatabaseThenReuse) {
    ScriptDb db(file("playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    db.deleteDatabase();  // no file yet: no error
    db.close();           // never opened: nothing
    db.connection().executeThrow("insert into playlists(name) values('a')");
    EXPECT_EQ(db.count(), 1);
    db.deleteDatabase();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFile::exists(file("playlists.db")));
    EXPECT_EQ(db.count(), 0);
}

TEST_F(AbsLocalDbTest, TransactionsNestAndRollBackWhole) {
    ScriptDb db(file("playlists.db"), QStringLiteral(":/res/local_playlists_db.sql"));
    db.beginTransaction();
    db.connection().executeThrow("insert into playlists(name) values('a')");
    db.beginTransaction();
    db.connection().executeThrow("insert into playlists(name) values('b')");
    db.endTransaction(true);
    db.endTransaction(false);
    EXPECT_EQ(db.count(), 0);
}

TEST(AbsDb, NestedPairsEndOneLevelEach) {
    MemoryDb db;
    db.beginTransaction();
    db.beginTransaction();
    db.endTransaction(true);
    EXPECT_TRUE(db.holdsTransaction());
    EXPECT_EQ(db.tranDepth(), 1);  // the outer level still waits for its end
    db.endTransaction(true);
    EXPECT_FALSE(db.holdsTransaction());
    EXPECT_EQ(db.tranDepth(), 0);
    // A close ends every level; the next pair starts afresh.
    db.beginTransaction();
    db.close();
    db.beginTransaction();
    db.endTransaction(true);
    EXPECT_FALSE(db.holdsTransaction());
}

TEST(AbsDb, TransactionFlagAndRows) {
    MemoryDb db;
    db.endTransaction(true);  // without begin: nothing
    EXPECT_FALSE(db.holdsTransaction());
    db.beginTransaction();
    EXPECT_TRUE(db.holdsTransaction());
    Sqlite3Row row;
    row[QStringLiteral("a")] = 1;
    row[QStringLiteral("b")] = QStringLiteral("x");
    EXPECT_EQ(db.insertRow(row, QStringLiteral("odd name"), {QStringLiteral("B")}), 1);
    db.endTransaction(false);
    EXPECT_FALSE(db.holdsTransaction());
    EXPECT_TRUE(db.selectAll(QStringLiteral("odd name")).isEmpty());
    db.insertRow(row, QStringLiteral("odd name"));
    const QList<Sqlite3Row> rows = db.selectAll(QStringLiteral("odd name"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].val(QStringLiteral("b")).toString(), QStringLiteral("x"));
    // A table name from elsewhere is an identifier, never SQL.
    EXPECT_THROW(db.selectAll(QStringLiteral("odd name\"; drop table \"odd name")), std::exception);
    EXPECT_EQ(db.selectAll(QStringLiteral("odd name")).size(), 1);
}

}  // namespace
