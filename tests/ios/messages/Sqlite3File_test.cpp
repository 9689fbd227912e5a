#include "ios/messages/Sqlite3File.h"

#include "platform/sqlite/Sqlite3DB.h"

#include "TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const uchar* bytes(const QByteArray& b) { return reinterpret_cast<const uchar*>(b.constData()); }

// ---------------------------------------------------------------- primitives

struct VarintCase { const char* name; QByteArray in; qint64 value; int used; };
class Varint : public ::testing::TestWithParam<VarintCase> {};
TEST_P(Varint, Decodes) {
    const VarintCase& c = GetParam();
    qint64 v = 99;
    EXPECT_EQ(Sqlite3File::readVarint(v, bytes(c.in), bytes(c.in) + c.in.size()), c.used);
    EXPECT_EQ(v, c.value);
}
INSTANTIATE_TEST_SUITE_P(Format, Varint, ::testing::Values(
    VarintCase{"oneByte", QByteArray("\x7f", 1), 127, 1},
    VarintCase{"threeBytes", QByteArray("\x81\x80\x00", 3), 16384, 3},
    VarintCase{"nineBytesOfFF", QByteArray(9, '\xff'), -1, 9},
    VarintCase{"continuesPastTheEnd", QByteArray("\x81", 1), 0, 0},
    VarintCase{"empty", QByteArray(), 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Sqlite3FileFormat, VarintLengths) {
    const std::pair<qint64, int> cases[] = {{0, 1}, {127, 1}, {128, 2}, {0x3FFF, 2}, {0x4000, 3}, {0x1FFFFF, 3},
                                            {0xFFFFFFF, 4}, {0x10000000, 5}, {(1LL << 35) - 1, 5}, {1LL << 35, 6},
                                            {1LL << 42, 7}, {1LL << 49, 8}, {1LL << 56, 9}, {-1, 9}};
    for (const auto& [v, n] : cases)
        EXPECT_EQ(Sqlite3File::varintLength(v), n) << v;
}

struct ValueCase { const char* name; qint64 type; QByteArray in; QVariant value; int used; };
class SerialType : public ::testing::TestWithParam<ValueCase> {};
TEST_P(SerialType, Decodes) {
    const ValueCase& c = GetParam();
    const uchar* p = bytes(c.in);
    const QVariant v = Sqlite3File::readValue(c.type, p, bytes(c.in) + c.in.size());
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(v.isValid(), c.value.isValid());
    EXPECT_EQ(p - bytes(c.in), c.used);
}
INSTANTIATE_TEST_SUITE_P(Format, SerialType, ::testing::Values(
    ValueCase{"null", 0, "", QVariant(), 0},
    ValueCase{"int8", 1, "\xfe", QVariant(-2), 1},
    ValueCase{"int24", 3, "\xff\xff\xfe", QVariant(-2), 3},
    ValueCase{"int48", 5, QByteArray("\x00\x00\x00\x00\x01\x00", 6), QVariant(qlonglong(256)), 6},
    ValueCase{"int64", 6, QByteArray("\x80\x00\x00\x00\x00\x00\x00\x00", 8), QVariant(qlonglong(LLONG_MIN)), 8},
    ValueCase{"real", 7, QByteArray("\x3f\xf8\x00\x00\x00\x00\x00\x00", 8), QVariant(1.5), 8},
    ValueCase{"zero", 8, "", QVariant(0), 0},
    ValueCase{"one", 9, "", QVariant(1), 0},
    ValueCase{"reserved", 10, "", QVariant(), 0},
    ValueCase{"truncatedInt", 4, "\x01\x02", QVariant(0), 2},
    ValueCase{"blob", 18, "abcx", QVariant(QByteArray("abc")), 3},
    ValueCase{"emptyBlob", 12, "", QVariant(QByteArray()), 0},
    ValueCase{"textToZero", 19, QByteArray("ab\0c", 4), QVariant(QStringLiteral("ab")), 3},
    ValueCase{"textCutAtEnd", 23, "abc", QVariant(QStringLiteral("abc")), 3},
    ValueCase{"negative", -5, "zz", QVariant(), 0}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- opening and header

class Sqlite3FileTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // A database with pageSize pages, kept deleted rows and no vacuum.
    QString makeDb(const QString& name, int pageSize, const QString& script) {
        Sqlite3DB db;
        db.openThrow(file(name), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        QString error;
        const QString all = QStringLiteral("PRAGMA page_size=%1;PRAGMA secure_delete=OFF;PRAGMA auto_vacuum=NONE;"
                                           "PRAGMA journal_mode=DELETE;")
                                .arg(pageSize) + script;
        EXPECT_EQ(db.exec(all, error), 0) << error.toStdString();
        return file(name);
    }
    // Pages of table by SQLite's own dbstat: (page number, is leaf) in page order.
    static QList<QPair<int, bool>> dbstat(const QString& path, const QString& table) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        QList<QPair<int, bool>> out;
        Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select pageno, pagetype from dbstat where name=? and pagetype<>'overflow' order by pageno")
                                            .addTextParam(table));
        while (c.moveNext())
            out.append({c.getInt(0), c.getText(1) == QLatin1String("leaf")});
        return out;
    }
    static int rootPage(const QString& path, const QString& table) {
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select rootpage from sqlite_master where name=?").addTextParam(table));
        return c.moveNext() ? c.getInt(0) : 0;
    }

    QTemporaryDir dir;
};

TEST_F(Sqlite3FileTest, RefusesFilesWithoutAUsablePageSize) {
    QByteArray header(100, '\0');
    struct Case { const char* name; QByteArray bytes; };
    auto withSize = [&header](char hi, char lo, char reserved = 0) {
        QByteArray h = header;
        h[16] = hi;
        h[17] = lo;
        h[20] = reserved;
        return h;
    };
    const Case cases[] = {
        {"seventeenBytes", QByteArray(17, '\x10')},
        {"zero", withSize(0, 0)},
        {"notAPowerOfTwo", withSize('\x03', '\xe8')},
        {"below512", withSize(1, 0)},
        {"reservedLeavesTooLittle", withSize(2, 0, '\x40')},
    };
    for (const Case& c : cases) {
        testutil::writeFile(file(c.name), c.bytes);
        Sqlite3File f(file(c.name));
        try {
            f.open();
            ADD_FAILURE() << c.name << " opened";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "invalid page size.") << c.name;
        }
    }
    Sqlite3File missing(file("missing"));
    EXPECT_THROW(missing.open(), std::runtime_error);

    struct Size { char hi, lo; int size; };
    for (const Size& s : {Size{'\x80', 0, 32768}, Size{0, 1, 65536}, Size{2, 0, 512}}) {
        testutil::writeFile(file("ok"), withSize(s.hi, s.lo));
        Sqlite3File f(file("ok"));
        f.open();
        EXPECT_EQ(f.pageSize(), s.size);
    }
}

TEST_F(Sqlite3FileTest, HeaderFieldsAndPageCount) {
    QByteArray h(36, '\0');
    h[16] = 0x10;  // 4096
    h[35] = 7;
    testutil::writeFile(file("36"), h);
    testutil::writeFile(file("35"), h.left(35));
    Sqlite3File f36(file("36")), f35(file("35"));
    f36.open();
    f35.open();
    EXPECT_EQ(f36.firstTrunkPage(), 7);
    EXPECT_EQ(f35.firstTrunkPage(), 0);
    EXPECT_EQ(f35.freePageCount(), 0);

    h.append(QByteArray(10000 - h.size(), '\0'));
    testutil::writeFile(file("10000"), h);
    Sqlite3File f(file("10000"));
    f.open();
    EXPECT_EQ(f.pageCount(), 3);
    EXPECT_EQ(f.readPage(0).pageNumber, 0);
    EXPECT_EQ(f.readPage(4).type, 0) << "outside the file";
    const _SqlitePage notBtree = f.readPage(2);
    EXPECT_EQ(notBtree.type, 0);
    EXPECT_TRUE(notBtree.cellPointers.isEmpty());
}

// ---------------------------------------------------------------- pages, cells and rows

TEST_F(Sqlite3FileTest, PageWalksAgreeWithDbstatAtEveryPageSize) {
    for (int size = 512; size <= 65536; size *= 2) {
        SCOPED_TRACE(size);
        const QString path = makeDb(QStringLiteral("walk%1.db").arg(size), size,
                                    QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT, n INTEGER, r REAL);"
                                                   "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<%1)"
                                                   " INSERT INTO t SELECT i, printf('row %d ', i) || hex(randomblob(i % 40)),"
                                                   " i * 1000003, i / 4.0 FROM k;")
                                        .arg(size <= 4096 ? 3000 : 40000));
        Sqlite3File f(path);
        f.open();
        const _SqlitePage root = f.readPage(rootPage(path, QStringLiteral("t")));
        QList<QPair<int, bool>> walked;
        for (const _SqlitePage& p : f.treePages(root))
            walked.append({p.pageNumber, p.isLeaf()});
        std::sort(walked.begin(), walked.end());
        EXPECT_EQ(walked, dbstat(path, QStringLiteral("t")));
        EXPECT_FALSE(root.isLeaf());

        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow("select id, body, n, r from t order by id");
        int rows = 0;
        for (const _SqlitePage& leaf : f.leafPages(root)) {
            for (const uchar* cell : leaf.cellPointers) {
                const _SqliteRow row = f.rowData(f.readCell(leaf, cell));
                ASSERT_TRUE(c.moveNext());
                ASSERT_EQ(row.values.size(), 4);
                EXPECT_EQ(row.rowid, c.getInt64(0));
                EXPECT_FALSE(row.values[0].isValid()) << "the rowid alias is stored as null";
                EXPECT_EQ(row.values[1].toString(), c.getText(1));
                EXPECT_EQ(row.values[2].toLongLong(), c.getInt64(2));
                EXPECT_EQ(row.values[3].toDouble(), c.getDouble(QStringLiteral("r")));
                ++rows;
            }
        }
        EXPECT_FALSE(c.moveNext()) << "every live row, in key order";
        EXPECT_GT(rows, 0);
    }
}

TEST_F(Sqlite3FileTest, OverflowingCellKeepsTheRuleOfLocalBytes) {
    const QString path = makeDb(QStringLiteral("overflow.db"), 1024,
                                QStringLiteral("CREATE TABLE t(x BLOB);"
                                               "INSERT INTO t VALUES (randomblob(1997));"));
    Sqlite3File f(path);
    f.open();
    const _SqlitePage leaf = f.readPage(2);
    ASSERT_EQ(leaf.type, 13);
    ASSERT_EQ(leaf.cellPointers.size(), 1);
    const _SqliteCell cell = f.readCell(leaf, leaf.cellPointers[0]);
    EXPECT_EQ(cell.payloadSize, 2000);
    EXPECT_EQ(cell.localSize, 103 + (2000 - 103) % 1020);
    EXPECT_EQ(cell.localSize, 980);
    EXPECT_GT(cell.firstOverflow, 2u);
    const _SqliteRow row = f.rowData(cell);
    ASSERT_EQ(row.values.size(), 1);
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = db.queryThrow("select x from t");
    ASSERT_TRUE(c.moveNext());
    EXPECT_EQ(row.values[0].toByteArray(), c.getBlob(0));
}

TEST_F(Sqlite3FileTest, CyclesInTheTreeEndTheWalk) {
    const QString path = makeDb(QStringLiteral("cycle.db"), 512,
                                QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT);"
                                               "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<500)"
                                               " INSERT INTO t SELECT i, printf('body %d', i) FROM k;"));
    const int root = rootPage(path, QStringLiteral("t"));
    QByteArray bytes = testutil::readFile(path);
    // The root's right-most child points back at the root.
    const qsizetype at = qsizetype(root - 1) * 512 + 8;
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = char(root >> 8);
    bytes[at + 3] = char(root & 0xff);
    testutil::writeFile(path, bytes);
    Sqlite3File f(path);
    f.open();
    const QList<_SqlitePage> leaves = f.leafPages(f.readPage(root));
    EXPECT_FALSE(leaves.isEmpty());
    for (const _SqlitePage& p : leaves)
        EXPECT_NE(p.pageNumber, root);
}

// ---------------------------------------------------------------- carving

const QList<_SqliteCol> kColumns = {
    {QStringLiteral("id"), QStringLiteral("INTEGER"), false, true, false},
    {QStringLiteral("body"), QStringLiteral("TEXT"), false, false, false},
    {QStringLiteral("n"), QStringLiteral("INTEGER"), false, false, false},
};

bool startsWithBody(const _SqliteRow& row) {
    return row.values.size() == 3 && row.values[1].toString().startsWith(QLatin1String("deleted message"));
}

TEST_F(Sqlite3FileTest, CarvesDeletedRowsBackFromFreeSpace) {
    const QString path = makeDb(QStringLiteral("carve.db"), 1024,
                                QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT, n INTEGER);"
                                               "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<60)"
                                               " INSERT INTO t SELECT i, printf('deleted message %03d', i), i*7 FROM k;"
                                               "DELETE FROM t WHERE id % 3 = 0;"));
    Sqlite3File f(path);
    f.open();
    QSet<int> found;
    for (const _SqlitePage& leaf : f.leafPages(f.readPage(rootPage(path, QStringLiteral("t"))))) {
        for (const _SqliteRow& row : f.carveFreeSpace(kColumns, leaf, &startsWithBody)) {
            const int id = row.values[1].toString().right(3).toInt();
            EXPECT_EQ(row.values[2].toInt(), id * 7);
            found.insert(id);
        }
    }
    QSet<int> deleted;
    for (int i = 3; i <= 60; i += 3)
        deleted.insert(i);
    EXPECT_EQ(found, deleted);

    // A region whose first bytes were overwritten still gives the record after them.
    const QByteArray region = QByteArray("\x04\x00\x33\x01", 4) + "deleted message 123" + "\x02";
    const QList<_SqliteRow> cut = f.carve(kColumns, f.usableSize(), bytes(region), bytes(region) + region.size(), nullptr);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_EQ(cut[0].values[1].toString(), QStringLiteral("deleted message 123"));
    EXPECT_TRUE(f.carve(kColumns.mid(0, 1), f.usableSize(), bytes(region), bytes(region) + region.size(), nullptr).isEmpty());
}

TEST_F(Sqlite3FileTest, RejectedCandidateMovesOneByteAcceptedOneSkipsItsBody) {
    // Two records back to back: with a filter that refuses the first the second
    // is still found; with none both are, the second after the 4-byte gap.
    QByteArray region;
    region += QByteArray("\x25\x01", 2) + "first record" + QByteArray(1, '\x05');
    region += QByteArray(4, '\0');
    region += QByteArray("\x27\x01", 2) + "second record" + QByteArray(1, '\x06');
    QTemporaryDir d;
    QByteArray header(1024, '\0');
    header[16] = 4;
    testutil::writeFile(d.filePath("f"), header);
    Sqlite3File f(d.filePath("f"));
    f.open();
    const auto all = f.carve(kColumns, 1024, bytes(region), bytes(region) + region.size(), nullptr);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].values[1].toString(), QStringLiteral("second record"));
    const auto second = f.carve(kColumns, 1024, bytes(region), bytes(region) + region.size(),
                                [](const _SqliteRow& r) { return r.values[1].toString() == QLatin1String("second record"); });
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].values[2].toInt(), 6);
}

}  // namespace
