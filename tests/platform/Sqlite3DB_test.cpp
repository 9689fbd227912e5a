/*
 * Tests the Sqlite3DB wrapper and its helpers against real database files in temporary folders.
 * The tests cover nested transactions, both through the depth counter and through
 * TransactionGuard, and parameter binding read back through Sqlite3Cursor. They also cover errors
 * raised as SqliteError, open modes, registered SQL functions and hooks, and the SQL that
 * RowInsert and Sqlite3Row build. Most tests use the Sqlite3DBTest fixture, which opens a new t.db
 * holding table t; its rows() and insert() helpers read and write that table. The last test drives
 * one connection from two threads to show that interrupt() stops a statement running on the other
 * thread.
 */
#include "platform/sqlite/RowInsert.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "platform/sqlite/SqliteError.h"
#include "platform/sqlite/TransactionGuard.h"
#include "platform/sqlite/sqlite_qt.h"

#include "TestHelpers.h"
#include "tools/ios/SlowTrigger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder and a freshly created t.db with an empty table t; if the
// folder could not be made, SetUp fails before opening anything.
class Sqlite3DBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db.openThrow(dir.filePath(QStringLiteral("t.db")), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        db.executeThrow("CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
    }
    // Counts through the cursor's count(), which CursorCopiesShareOnePosition shows does not move
    // the cursor.
    qint64 rows() { return db.queryThrow("SELECT * FROM t").count(); }
    // Binds v as a parameter; id is the integer primary key, so SQLite assigns it.
    void insert(int v) { db.executeThrow(Sqlite3Sql("INSERT INTO t (v) VALUES (?)").addIntParam(v)); }

    QTemporaryDir dir;
    Sqlite3DB db;
};

TEST(SqliteQt, ReportsInterfaceVersionSix) { EXPECT_EQ(sqlite_qt_version(), 6); }

TEST_F(Sqlite3DBTest, NestedCommitIsUndoneByOuterRollback) {
    db.beginTran();
    insert(1);
    db.beginTran();
    insert(2);
    // Committing at depth 2 only lowers the depth to 1; nothing is final until the outermost level
    // ends, so the outer rollback removes both rows.
    EXPECT_TRUE(db.commitTran());
    EXPECT_EQ(db.tranDepth(), 1);
    db.rollbackTran();
    EXPECT_EQ(db.tranDepth(), 0);
    EXPECT_EQ(rows(), 0);
}

TEST_F(Sqlite3DBTest, InnerRollbackDoomsTheWholeTransaction) {
    db.beginTran();
    insert(1);
    db.beginTran();
    insert(2);
    db.rollbackTran();
    insert(3);  // written after the inner rollback: undone with the rest
    // After the inner rollback the transaction cannot commit: the outer commitTran returns false,
    // ends at depth 0, and all three rows are gone.
    EXPECT_FALSE(db.commitTran());
    EXPECT_EQ(db.tranDepth(), 0);
    EXPECT_EQ(rows(), 0);
    // The connection is usable again afterwards.
    db.beginTran();
    insert(4);
    EXPECT_TRUE(db.commitTran());
    EXPECT_EQ(rows(), 1);
}

TEST_F(Sqlite3DBTest, RollbackAtDepthZeroDoesNothing) {
    insert(1);
    // At depth 0 rollbackTran returns true and does nothing, while commitTran returns false; the
    // row inserted outside any transaction committed on its own and stays.
    EXPECT_TRUE(db.rollbackTran());
    EXPECT_FALSE(db.commitTran());
    EXPECT_EQ(rows(), 1);
}

TEST_F(Sqlite3DBTest, GuardsRollBackOnUnwind) {
    try {
        TransactionGuard outer(db);
        insert(1);
        {
            TransactionGuard inner(db);
            insert(2);
            // The inner guard commits only its own level; the exception then unwinds the outer
            // guard, which rolls back everything, row 2 included.
            inner.commit();
        }
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(rows(), 0);
    {
        // A new guard works after that unwind, and its commit writes exactly one row.
        TransactionGuard tx(db);
        insert(5);
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(Sqlite3DBTest, ParametersRoundTrip) {
    const QByteArray blob("\0\x01\xff\0x", 5);
    // -(2^53 + 1) has no exact double, so reading it back equal shows the value stayed a 64-bit
    // integer throughout.
    const qint64 big = Q_INT64_C(-9007199254740993);
    const QString text = QString::fromUtf8("Grüße 你好 \xF0\x9F\x98\x80");
    db.executeThrow("CREATE TABLE p (n, b, e, i, x, empty)");
    // An empty QByteArray is stored as a zero-length blob and an empty QString as empty text, not
    // NULL, as the typeof columns te and tt confirm.
    db.executeThrow(Sqlite3Sql("INSERT INTO p VALUES (?,?,?,?,?,?)")
                        .addNullParam()
                        .addBlobParam(blob)
                        .addBlobParam(QByteArray())
                        .addInt64Param(big)
                        .addTextParam(text)
                        .addTextParam(QString()));
    Sqlite3Cursor c = db.queryThrow("SELECT n, b, e, i, x, empty, typeof(e) AS te, typeof(empty) AS tt FROM p");
    ASSERT_TRUE(c.moveNext());
    // A NULL column reads as 0 through getInt and as a null QString through getText.
    EXPECT_TRUE(c.isNull(QStringLiteral("n")));
    EXPECT_EQ(c.getInt(QStringLiteral("n")), 0);
    EXPECT_EQ(c.getText(QStringLiteral("n")), QString());
    EXPECT_EQ(c.getBlob(QStringLiteral("b")), blob);
    EXPECT_EQ(c.getText(QStringLiteral("te")), QStringLiteral("blob"));
    EXPECT_EQ(c.getText(QStringLiteral("tt")), QStringLiteral("text"));
    EXPECT_EQ(c.getInt64(QStringLiteral("i")), big);
    // Column i is the fourth selected, index 3, so access by index and by name agree.
    EXPECT_EQ(c.getInt64(3), big);
    EXPECT_EQ(c.getText(QStringLiteral("X")), text);  // names match without regard to case
    // Stored as UTF-8, as other programs reading the file expect.
    Sqlite3Cursor h = db.queryThrow("SELECT hex(x) AS h FROM p");
    ASSERT_TRUE(h.moveNext());
    // SQLite's hex() gives uppercase digits, so the stored bytes are compared with the uppercased
    // hex of the string's UTF-8 encoding.
    EXPECT_EQ(h.getText(QStringLiteral("h")).toLatin1(), text.toUtf8().toHex().toUpper());
    // c was on its only row, and reading h in between did not move it, so it is now at the end.
    EXPECT_FALSE(c.moveNext());
}

TEST_F(Sqlite3DBTest, CursorCopiesShareOnePosition) {
    for (int v : {10, 20, 30})
        insert(v);
    Sqlite3Cursor a = db.queryThrow("SELECT v FROM t ORDER BY v");
    EXPECT_EQ(a.count(), 3);
    // A copy shares the position of the cursor it came from: a step on either copy is seen through
    // both.
    Sqlite3Cursor b = a;
    ASSERT_TRUE(a.moveNext());
    EXPECT_EQ(b.getInt(QStringLiteral("v")), 10);
    ASSERT_TRUE(b.moveNext());
    EXPECT_EQ(a.getInt(0), 20);
    EXPECT_EQ(a.count(), 3);  // counting does not move
    EXPECT_EQ(b.getInt(0), 20);
}

TEST_F(Sqlite3DBTest, SameStatementTwiceAtOnceKeepsPositionsApart) {
    for (int v : {1, 2})
        insert(v);
    // Two cursors made from identical SQL step on their own, so a standing on row 2 leaves b on
    // row 1.
    Sqlite3Cursor a = db.queryThrow("SELECT v FROM t ORDER BY v");
    Sqlite3Cursor b = db.queryThrow("SELECT v FROM t ORDER BY v");
    ASSERT_TRUE(a.moveNext());
    ASSERT_TRUE(a.moveNext());
    ASSERT_TRUE(b.moveNext());
    EXPECT_EQ(a.getInt(0), 2);
    EXPECT_EQ(b.getInt(0), 1);
}

TEST_F(Sqlite3DBTest, ErrorsCarrySqliteMessage) {
    try {
        db.executeThrow("SELEC nonsense");
        FAIL() << "no exception";
    } catch (const SqliteError& e) {
        // The SqliteError text includes SQLite's own message, here the syntax error.
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    }
    EXPECT_THROW(db.queryThrow("SELECT * FROM missing"), std::exception);
    EXPECT_THROW(db.executeThrow(Sqlite3Sql("INSERT INTO t (v) VALUES (?)")), SqliteError);  // missing parameter
    Sqlite3Cursor c = db.queryThrow("SELECT 1 AS one");
    ASSERT_TRUE(c.moveNext());
    // An unknown column name throws instead of returning a default value.
    EXPECT_THROW(c.getInt(QStringLiteral("two")), SqliteError);
    QString error;
    // exec runs several statements and returns nonzero with SQLite's message in error when one
    // fails; here the second CREATE TABLE fails.
    EXPECT_NE(db.exec(QStringLiteral("CREATE TABLE a (x); CREATE TABLE a (x);"), error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
}

TEST_F(Sqlite3DBTest, OpenWithoutCreateFailsOnMissingFile) {
    Sqlite3DB other;
    // Without Create a missing file is not made: the open throws and the connection stays closed.
    EXPECT_THROW(other.openThrow(dir.filePath(QStringLiteral("none.db")), Sqlite3DB::ReadWrite), SqliteError);
    EXPECT_FALSE(other.isOpen());
}

// SQL functions, the rollback hook and the change count, without SQLite's
// own interface in the caller.
TEST_F(Sqlite3DBTest, FunctionsHooksAndChangesThroughTheWrapper) {
    // echo returns its one argument, and fail throws a C++ exception from inside the call.
    db.registerFunction("echo", 1, [](const QVariantList& a) { return a.value(0); }, true);
    db.registerFunction("fail", 0, [](const QVariantList&) -> QVariant { throw std::runtime_error("no way"); });
    for (const QVariant& v : {QVariant(qint64(-7)), QVariant(2.5), QVariant(QStringLiteral("\u00e9t\u00e9")),
                              QVariant(QByteArray("\0\1", 2)), QVariant()}) {
        Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("SELECT echo(?)").addParam(v));
        ASSERT_TRUE(c.moveNext());
        // A 64-bit integer, a double, text, a blob and a null each come back from echo equal to
        // what was bound.
        EXPECT_EQ(c.value(0), v) << v.typeName();
    }
    // The exception thrown inside fail reaches the caller as SqliteError.
    EXPECT_THROW(db.queryThrow("SELECT fail()").moveNext(), SqliteError);

    int rollbacks = 0;
    db.setRollbackHook([&rollbacks] { ++rollbacks; });
    const qint64 before = db.totalChanges();
    db.executeThrow("CREATE TABLE hooked (x)");
    db.executeThrow("INSERT INTO hooked VALUES (1), (2)");
    // CREATE TABLE changes no rows, so the two-row insert raises the total by exactly 2.
    EXPECT_EQ(db.totalChanges() - before, 2);
    ASSERT_TRUE(db.beginTran());
    db.executeThrow("INSERT INTO hooked VALUES (3)");
    EXPECT_TRUE(db.rollbackTran());
    // The hook runs once, for the explicit rollback of the one-row transaction.
    EXPECT_EQ(rollbacks, 1);
}

// The text cache goes by the column names, not by where they are stored: a
// buffer that names another column at the same address gets its own text.
TEST_F(Sqlite3DBTest, RowInsertCachesItsTextByColumnNames) {
    db.executeThrow("CREATE TABLE cols (a, b)");
    RowInsert::TextCache cache;
    QByteArray column("a");
    const auto insert = [&](int value) {
        RowInsert row(QStringLiteral("cols"));
        row.add(column.constData(), value);
        row.run(db, cache);
    };
    insert(1);
    // Rewrites the byte behind the same pointer, so the next row names column b although the
    // address given to add is unchanged.
    column.data()[0] = 'b';  // same address, other column
    insert(2);
    insert(3);
    // Two entries, one per column name: the third insert reused b's entry, and a's entry was never
    // served for b.
    EXPECT_EQ(cache.size(), 2);
    Sqlite3Cursor c = db.queryThrow("SELECT count(a), count(b) FROM cols");
    ASSERT_TRUE(c.moveNext());
    // count(a) is 1 and count(b) is 2, so each row went to the column its name gave at the time.
    EXPECT_EQ(c.getInt64(0), 1);
    EXPECT_EQ(c.getInt64(1), 2);
}

TEST_F(Sqlite3DBTest, RowInsertQuotesIdentifiersAndSkipsNames) {
    // The table and column names hold spaces and double quotes, which insertSql must quote by
    // doubling the quote characters.
    db.executeThrow("CREATE TABLE \"odd \"\"t\"\"\" (id INTEGER PRIMARY KEY, \"a b\", \"c\"\"d\", e)");
    Sqlite3Row row;
    row[QStringLiteral("id")] = 99;
    row[QStringLiteral("a b")] = QStringLiteral("x");
    row[QStringLiteral("c\"d")] = QByteArray("y");
    row[QStringLiteral("e")] = QVariant();
    // The skip list entry ID matches column id regardless of case, so 99 is left out and SQLite
    // assigns its own key.
    db.executeThrow(row.insertSql(QStringLiteral("odd \"t\""), {QStringLiteral("ID")}));
    Sqlite3Cursor c = db.queryThrow("SELECT * FROM \"odd \"\"t\"\"\"");
    ASSERT_TRUE(c.moveNext());
    const Sqlite3Row back = c.getRow();
    EXPECT_NE(back.val(QStringLiteral("id")).toLongLong(), 99);
    EXPECT_EQ(back.val(QStringLiteral("a b")).toString(), QStringLiteral("x"));
    EXPECT_EQ(back.val(QStringLiteral("c\"d")).toByteArray(), QByteArray("y"));
    // A NULL value reads back as an invalid QVariant.
    EXPECT_FALSE(back.val(QStringLiteral("e")).isValid());
    EXPECT_EQ(back.column(QStringLiteral("A B")).toString(), QStringLiteral("x"));  // any letter case
    // keyOf maps a name given in any case to the key the row itself holds.
    EXPECT_EQ(back.keyOf(QStringLiteral("A B")), QStringLiteral("a b"));
    EXPECT_FALSE(back.column(QStringLiteral("missing")).isValid());

    // tbInfo takes the unquoted table name and reports id as an integer primary key.
    const auto info = db.tbInfo(QStringLiteral("odd \"t\""));
    EXPECT_TRUE(info.contains(QStringLiteral("a b")));
    EXPECT_TRUE(info.value(QStringLiteral("id")).isInteger());
    EXPECT_TRUE(info.value(QStringLiteral("id")).primaryKey);
}

TEST_F(Sqlite3DBTest, ReplaceDoesNotFireDeleteTriggers) {
    // Message joins are written with "replace into": a delete trigger must not
    // remove the message when a join row is replaced.
    QString error;
    ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE j (a, b, UNIQUE(a, b));"
                                     "CREATE TABLE m (id INTEGER PRIMARY KEY);"
                                     "CREATE TRIGGER d AFTER DELETE ON j BEGIN DELETE FROM m WHERE id = old.b; END;"
                                     "INSERT INTO m VALUES (7); INSERT INTO j VALUES (1, 7);"
                                     "REPLACE INTO j VALUES (1, 7);"),
                      error),
              0)
        << error.toStdString();
    // With SQLite's default settings, REPLACE removes the conflicting row without firing delete
    // triggers, so m keeps row 7.
    EXPECT_EQ(db.queryThrow("SELECT * FROM m").count(), 1);
}

// A WAL file opened immutable is read as it is: nothing is written beside it
// or into it, whatever odd characters its folder has.
TEST(Sqlite3DBImmutable, ReadsWithoutTouchingTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd ?#%name.db"));
    {
        Sqlite3DB w;
        w.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        // The writer switches the file to WAL and adds one row, and its connection ends with the
        // block, before the snapshot below is taken.
        ASSERT_EQ(w.exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t (v); INSERT INTO t VALUES (7);"), error), 0);
    }
    const QByteArray before = testutil::readFile(path);
    // The folder listing and the database bytes are recorded before the read-only immutable open,
    // to be compared after close.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadOnly | Sqlite3DB::Immutable);
    Sqlite3Cursor c = db.queryThrow("SELECT v FROM t");
    ASSERT_TRUE(c.moveNext());
    EXPECT_EQ(c.getInt(0), 7);
    EXPECT_THROW(db.executeThrow("INSERT INTO t VALUES (8)"), SqliteError);
    // Emptied before close, so no statement of this connection is left open when it closes.
    c = {};
    db.close();
    // No file was added or removed in the folder, and the database bytes are unchanged.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
    EXPECT_EQ(testutil::readFile(path), before);
}

// A trigger that runs for hours (a device's database may carry any) is
// stopped by interrupt() from another thread; the transaction it ran in is
// rolled back and the connection serves the next statement as usual.
TEST_F(Sqlite3DBTest, InterruptStopsASlowTriggerFromAnotherThread) {
    // Adds a trigger, stall_t, to t that keeps an insert running until it is interrupted.
    db.executeThrow(Sqlite3Sql(slowTriggerSql(QStringLiteral("t"))));
    std::atomic<bool> failed{false};
    // The writer begins a transaction and inserts, which runs the slow trigger; the interrupt
    // makes the insert throw SqliteError, and the writer rolls back either way.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        try {
            db.beginTran();
            insert(1);
        } catch (const SqliteError&) {
            failed = true;
        }
        db.rollbackTran();
    }));
    writer->start();
    // A two-minute ceiling stops the loop if interrupt never takes effect; the test then fails on
    // isFinished.
    const QDeadlineTimer ceiling(120000);
    while (!writer->wait(10) && !ceiling.hasExpired())
        db.interrupt();  // until the statement runs: one made before it started is a no-op
    ASSERT_TRUE(writer->isFinished());
    EXPECT_TRUE(failed);
    // The trigger is dropped so later inserts on this connection run normally; no row from the
    // writer remains after its rollback.
    db.executeThrow("DROP TRIGGER stall_t");
    EXPECT_EQ(rows(), 0);
    insert(2);
    EXPECT_EQ(rows(), 1);
    db.close();
    db.interrupt();  // closed: nothing to interrupt
}

}  // namespace
