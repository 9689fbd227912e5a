#include "localdb/AbsDb.h"
#include "localdb/AbsLocalDb.h"
#include "platform/sqlite/TransactionGuard.h"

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
    // Nothing was begun: the error handler's rollback is refused as clearly.
    EXPECT_THROW(db.endTransaction(true), std::runtime_error);
    EXPECT_THROW(db.endTransaction(false), std::runtime_error);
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
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(db.tranDepth(), 1);  // the outer level still waits for its end
    db.endTransaction(true);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.tranDepth(), 0);
    // A close ends every level; the next pair starts afresh.
    db.beginTransaction();
    db.close();
    db.beginTransaction();
    db.endTransaction(true);
    EXPECT_FALSE(db.inTransaction());
}

TEST(AbsDb, TransactionFlagAndRows) {
    MemoryDb db;
    EXPECT_THROW(db.endTransaction(true), std::runtime_error);
    EXPECT_FALSE(db.inTransaction());
    db.beginTransaction();
    EXPECT_TRUE(db.inTransaction());
    Sqlite3Row row;
    row[QStringLiteral("a")] = 1;
    row[QStringLiteral("b")] = QStringLiteral("x");
    EXPECT_EQ(db.insertRow(row, QStringLiteral("odd name"), {QStringLiteral("B")}), 1);
    db.endTransaction(false);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(db.selectAll(QStringLiteral("odd name")).isEmpty());
    db.insertRow(row, QStringLiteral("odd name"));
    const QList<Sqlite3Row> rows = db.selectAll(QStringLiteral("odd name"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].val(QStringLiteral("b")).toString(), QStringLiteral("x"));
    // A table name from elsewhere is an identifier, never SQL.
    EXPECT_THROW(db.selectAll(QStringLiteral("odd name\"; drop table \"odd name")), std::exception);
    EXPECT_EQ(db.selectAll(QStringLiteral("odd name")).size(), 1);
}

// The transaction contract, the same on both store bases, on real files: a
// local store and a database of the other base, each read back through a
// connection of its own so that only what reached the file counts.
class FileDb : public AbsDb {
public:
    explicit FileDb(QString path) : path_(std::move(path)) {}
    void open() override {
        if (!isOpen()) {
            openThrow(path_, ReadWrite | Create);
            executeThrow("create table if not exists playlists (name)");
        }
    }

private:
    QString path_;
};

struct LocalStore {
    explicit LocalStore(const QString& path) : db(path, QStringLiteral(":/res/local_playlists_db.sql")) {}
    ScriptDb db;
    Sqlite3DB& connection() { return db.connection(); }
};

struct OtherStore {
    explicit OtherStore(const QString& path) : db(path) {}
    FileDb db;
    Sqlite3DB& connection() {
        db.open();
        return db;
    }
};

template <class Store>
class StoreTransactions : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.db"));
    Store store{path};

    Transactional& tx() { return store.db; }
    void write(const char* name) {
        store.connection().executeThrow(
            Sqlite3Sql("insert into playlists(name) values(?)").addTextParam(QString::fromLatin1(name)));
    }
    // The names in the file, as another connection reads them.
    QStringList onFile() const {
        Sqlite3DB reader;
        reader.openThrow(path, Sqlite3DB::ReadOnly);
        QStringList names;
        for (Sqlite3Cursor c = reader.queryThrow("select name from playlists order by rowid"); c.moveNext();)
            names << c.getText(QStringLiteral("name"));
        return names;
    }
};

using StoreBases = ::testing::Types<LocalStore, OtherStore>;
TYPED_TEST_SUITE(StoreTransactions, StoreBases);

TYPED_TEST(StoreTransactions, EndingALevelThatWasNotBegunIsAnError) {
    this->write("kept");
    for (bool commit : {true, false}) {
        EXPECT_THROW(this->tx().endTransaction(commit), std::runtime_error) << commit;
        EXPECT_FALSE(this->tx().inTransaction());
    }
    // A close ends the levels begun before it, with their writes.
    this->tx().beginTransaction();
    this->write("lost");
    this->store.db.close();
    EXPECT_THROW(this->tx().endTransaction(true), std::runtime_error) << "a commit must not seem to keep them";
    EXPECT_EQ(this->onFile(), QStringList{"kept"});
}

TYPED_TEST(StoreTransactions, LevelsNestAndOnlyTheOutermostEndsTheTransaction) {
    struct Case {
        const char* name;
        bool innerCommits, outerCommits;
        QStringList kept;
        bool outerThrows;
    } cases[] = {
        {"both commit", true, true, {"a", "b", "c"}, false},
        {"outer rolls back", true, false, {}, false},
        // Undone at once and whole: the outer level cannot keep anything.
        {"inner rolls back", false, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->store.connection().executeThrow("delete from playlists");
        this->tx().beginTransaction();
        this->write("a");
        this->tx().beginTransaction();
        this->write("b");
        this->tx().endTransaction(c.innerCommits);
        EXPECT_TRUE(this->tx().inTransaction());
        this->write("c");
        EXPECT_TRUE(this->onFile().isEmpty()) << "nothing reaches the file before the outermost end";
        if (c.outerThrows)
            EXPECT_THROW(this->tx().endTransaction(c.outerCommits), std::runtime_error);
        else
            this->tx().endTransaction(c.outerCommits);
        EXPECT_FALSE(this->tx().inTransaction());
        EXPECT_EQ(this->onFile(), c.kept);
    }
}

TYPED_TEST(StoreTransactions, GuardsCommitOrRollBackTheirLevel) {
    try {
        TransactionGuard outer(this->tx());
        this->write("a");
        {
            TransactionGuard inner(this->tx());
            this->write("b");
            inner.commit();
        }
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(this->tx().inTransaction());
    EXPECT_TRUE(this->onFile().isEmpty());
    {
        TransactionGuard tx(this->tx());
        this->write("c");
        tx.commit();
    }
    // A guard whose store was closed under it has nothing left to undo.
    {
        TransactionGuard tx(this->tx());
        this->write("d");
        this->store.db.close();
    }
    EXPECT_EQ(this->onFile(), QStringList{"c"});
}

}  // namespace
