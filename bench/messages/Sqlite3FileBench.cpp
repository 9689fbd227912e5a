// The raw SQLite file reader on a 100 MB device message database (the 51
// message columns of later devices): every live row read from the pages,
// beside SQLite's own select of the same rows with every column fetched
// (goal: the raw reader within 2x of it); and carving every page of the
// file for deleted records (bytes_per_second is the carving speed).
#include "ios/messages/IOS6MessageDb.h"
#include "ios/messages/Sqlite3File.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Builds the database once: rows of about 250 bytes until the file passes
// 100 MB, then every 50th row deleted with its bytes left in place.
struct Corpus {
    QTemporaryDir dir;
    // Initialized from dir, so dir must stay declared before path; members are constructed in
    // declaration order.
    QString path = dir.filePath(QStringLiteral("sms.db"));
    // The row count left after the deletion, which each reader benchmark compares against what it
    // read.
    qint64 liveRows = 0;

    Corpus() {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        QString columns;
        // Uses the same column list the carving benchmarks pass to the reader, so the table's
        // record layout is the one they decode. Columns are joined with ", " as "name type", plus
        // the primary-key suffix or " DEFAULT 0" where the column sets them.
        for (const _SqliteCol& c : ios6MessageColumns(true))
            columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + c.name + QLatin1Char(' ') + c.type
                       + (c.primaryKey ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QString())
                       + (c.hasDefault ? QStringLiteral(" DEFAULT 0") : QString());
        // secure_delete=OFF keeps the bytes of deleted rows on their pages instead of zeroing
        // them, which the carving needs. journal_mode=OFF skips writing a rollback journal while
        // the file is built.
        const QByteArray schema = QStringLiteral("PRAGMA secure_delete=OFF; PRAGMA journal_mode=OFF; "
                                                 "CREATE TABLE message (%1);").arg(columns).toUtf8();
        sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr);
        // One transaction around all inserts; without it each insert would commit on its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Only twelve columns are bound. The others take 0 where they have a default and NULL
        // otherwise.
        sqlite3_prepare_v2(db, "INSERT INTO message (guid, text, handle_id, service, account, date, date_read, "
                               "date_delivered, is_from_me, is_read, is_sent, cache_roomnames) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        for (qint64 i = 0;; ++i) {
            // The row number in 8 hex digits, zero-padded, so i = 255 gives "000000ff-1111-…".
            // Every guid is unique.
            const QByteArray guid = QStringLiteral("%1-1111-2222-3333-444444444444").arg(i, 8, 16, QLatin1Char('0')).toUtf8();
            // Both numbers vary per row, so record lengths differ slightly from row to row.
            const QByteArray text = QStringLiteral("Message %1: see you at the station at %2, bring the tickets "
                                                   "and the umbrella, it looks like rain again this evening.")
                                        .arg(i).arg(i % 24).toUtf8();
            sqlite3_bind_text(st, 1, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            // Cycles the handle through 1 to 300.
            sqlite3_bind_int64(st, 3, 1 + i % 300);
            // "iMessage" only when i is a multiple of 3 (i = 0, 3, 6 …); "SMS" otherwise.
            sqlite3_bind_text(st, 4, i % 3 ? "SMS" : "iMessage", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, "e:someone@example.org", -1, SQLITE_STATIC);
            for (int k = 6; k <= 8; ++k)
                sqlite3_bind_int64(st, k, 400000000 + i);
            sqlite3_bind_int(st, 9, int(i % 2));
            sqlite3_bind_int(st, 10, 1);
            sqlite3_bind_int(st, 11, 1);
            // Every seventh row gets the chat name; the rest store an empty string, not NULL.
            sqlite3_bind_text(st, 12, i % 7 ? "" : "chat123456789012345678", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
            // The file size is checked only once per 10000 rows to keep stat calls rare. The file
            // can therefore overshoot 100 MB by up to about 10000 rows of roughly 250 bytes, about
            // 2.5 MB.
            if (i % 10000 == 0 && QFileInfo(path).size() > 100 * 1000 * 1000)
                break;
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Runs after COMMIT in autocommit mode and removes rows whose rowid is 50, 100, 150 ….
        // With secure_delete off, their cells stay behind as freed bytes.
        sqlite3_exec(db, "DELETE FROM message WHERE ROWID % 50 = 0", nullptr, nullptr, nullptr);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM message", -1, &count, nullptr);
        sqlite3_step(count);
        // Counted rather than computed, so it stays right whatever rowids the inserts received.
        liveRows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
    // Looks up the table's b-tree root page in sqlite_master on its own read-only connection.
    // Sqlite3File walks the table's leaves from that page number.
    int rootPage() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name='message'", -1, &st, nullptr);
        sqlite3_step(st);
        const int root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return root;
    }
};

// A function-local static: the 100 MB file is built on first use, shared by all four benchmarks,
// and removed with its temporary folder at exit.
Corpus& corpus() {
    static Corpus c;
    return c;
}

// Every live row decoded into values, as the salvage decodes freed pages.
void BM_RawReaderAllRows(benchmark::State& state) {
    const Corpus& c = corpus();
    const int root = c.rootPage();
    qint64 rows = 0;
    for (auto _ : state) {
        // Opened inside the timed loop, as the select benchmark opens its connection, so both
        // include the open.
        Sqlite3File file(c.path);
        file.open();
        rows = 0;
        // Walks from the root to the leaf pages. Each cell pointer is read as a cell and decoded
        // into a row of values.
        for (const _SqlitePage& leaf : file.leafPages(file.readPage(root)))
            for (const uchar* cell : leaf.cellPointers) {
                const _SqliteRow row = file.rowData(file.readCell(leaf, cell));
                benchmark::DoNotOptimize(row.values.constData());
                ++rows;
            }
    }
    // Only the last iteration's count is checked against the rows left after the deletion.
    if (rows != c.liveRows)
        state.SkipWithError("the raw reader did not read every live row");
    state.SetItemsProcessed(state.iterations() * rows);
}

// The baseline: SQLite's select of the same rows, every column fetched into
// the same kind of value.
void BM_SqliteSelectAllRows(benchmark::State& state) {
    const Corpus& c = corpus();
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(c.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM message", -1, &st, nullptr);
        // Taken once from the prepared statement; it holds for every row of SELECT *.
        const int n = sqlite3_column_count(st);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QList<QVariant> values;
            values.reserve(n);
            for (int k = 0; k < n; ++k) {
                // Converts each value by its stored type into the same QVariant kinds the raw
                // reader yields, so both benchmarks do comparable work.
                switch (sqlite3_column_type(st, k)) {
                case SQLITE_INTEGER:
                    values.append(qlonglong(sqlite3_column_int64(st, k)));
                    break;
                case SQLITE_FLOAT:
                    values.append(sqlite3_column_double(st, k));
                    break;
                case SQLITE_TEXT:
                    values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, k)),
                                                    sqlite3_column_bytes(st, k)));
                    break;
                case SQLITE_BLOB:
                    values.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, k)),
                                             sqlite3_column_bytes(st, k)));
                    break;
                // A NULL column becomes an invalid QVariant.
                default:
                    values.append(QVariant());
                }
            }
            benchmark::DoNotOptimize(values.constData());
            ++rows;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    if (rows != c.liveRows)
        state.SkipWithError("the select did not read every live row");
    state.SetItemsProcessed(state.iterations() * rows);
}

// Wraps the message filter in a plain function whose address both carving calls take as their row
// filter.
bool messageService(const _SqliteRow& row) { return ios6MessageRowFilter(row); }

// Carving the free space of every leaf page of the table with the 51-column
// layout; bytes_per_second counts the whole file.
void BM_CarveFreeSpace(benchmark::State& state) {
    const Corpus& c = corpus();
    const int root = c.rootPage();
    const QList<_SqliteCol> columns = ios6MessageColumns(true);
    qint64 found = 0;
    qint64 size = 0;
    for (auto _ : state) {
        Sqlite3File file(c.path);
        file.open();
        size = file.fileSize();
        found = 0;
        for (const _SqlitePage& leaf : file.leafPages(file.readPage(root)))
            found += file.carveFreeSpace(columns, leaf, &messageService).size();
    }
    // Reports the count of the last iteration.
    state.counters["carved"] = double(found);
    state.SetBytesProcessed(state.iterations() * size);
}

// Carving every byte of every page of the file, the worst case of a salvage.
void BM_CarveWholeFile(benchmark::State& state) {
    const Corpus& c = corpus();
    const QList<_SqliteCol> columns = ios6MessageColumns(true);
    qint64 size = 0;
    for (auto _ : state) {
        Sqlite3File file(c.path);
        file.open();
        size = file.fileSize();
        qint64 found = 0;
        // Pages are numbered from 1, so the loop runs through pageCount inclusive.
        for (int n = 1; n <= file.pageCount(); ++n)
            found += file.carvePage(columns, n, 0, &messageService).size();
        // Keeps the carved count alive, so the carving calls are not dropped as unused.
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(BM_RawReaderAllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSelectAllRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarveFreeSpace)->Unit(benchmark::kMillisecond);
// Fixed at one iteration: the time is a single pass over every page.
BENCHMARK(BM_CarveWholeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
