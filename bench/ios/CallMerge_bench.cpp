// Merging calls into the device's call databases, beside the floor of the
// same work: inserting the same rows with one plain prepared statement.
// Each run merges 10k new calls into a copy of a store of 50k calls in one
// transaction, as the call transfer does; the goal is at most 3 times the floor.
#include "ios/db/IOS8CallsDbCore.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Rows already in each template database. SetItemsProcessed counts only the merged calls, not
// these.
constexpr int kStored = 50000;
// Calls merged or inserted per iteration, all in one transaction.
constexpr int kMerged = 10000;

// The older call database: a call table plus a key/value properties table. plainInsert fills the
// call columns that have no defaults.
const char kOldSchema[] =
    "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, duration INTEGER, "
    "flags INTEGER, id INTEGER, name TEXT, country_code TEXT, network_code TEXT, read INTEGER, assisted INTEGER, "
    "face_time_data BLOB, originalAddress TEXT, answered INTEGER);"
    "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));";
// The store layout. The Z_PRIMARYKEY row for entity 2 starts with Z_MAX 0 and is raised to kStored
// once the stored rows are inserted.
const char kStoreSchema[] =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
    "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
    "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "INSERT INTO Z_PRIMARYKEY VALUES (2, 'CallRecord', 0, 0);";

// Addresses are +4930 followed by 1000000 + i, while stored rows use +4940, so the two sets of
// numbers never coincide. Calls are one minute apart from 1500000000 seconds, and durations cycle
// through 0–599. flags cycles through 4, 5, 8 for i = 0, 1, 2.
_CallRecord newCall(int i) {
    _CallRecord c;
    c.address = QStringLiteral("+4930%1").arg(1000000 + i);
    c.date = QDateTime::fromSecsSinceEpoch(1500000000 + qint64(i) * 60);
    c.duration = i % 600;
    c.flags = i % 3 == 0 ? 4 : i % 3 == 1 ? 5 : 8;
    c.name = QStringLiteral("Caller %1").arg(i);
    return c;
}

// One file per generation with kStored calls, copied before every run.
struct Fixture {
    // Holds both templates and every folder the benchmarks copy them into.
    QTemporaryDir dir;
    QString oldTemplate, storeTemplate;

    // Each template is filled by a single recursive query in SQL, so creating 50k rows takes no
    // per-row round trips. The same Sqlite3DB object is reopened on the second path.
    Fixture() {
        oldTemplate = dir.filePath(QStringLiteral("old.db"));
        storeTemplate = dir.filePath(QStringLiteral("store.db"));
        Sqlite3DB db;
        QString error;
        db.openThrow(oldTemplate, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        db.exec(QString::fromLatin1(kOldSchema), error);
        // The recursive CTE yields i = 1..kStored. For example, i = 1 gives '+49401000001', date
        // 1200000060, duration 1 and name 'Stored 1'.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO call (address, date, duration, flags, id, name, country_code, network_code, "
                               "read, assisted, originalAddress, answered) SELECT '+4940' || (1000000 + i), "
                               "1200000000 + i * 60, i % 600, 0, -1, 'Stored ' || i, '262', '01', 1, 0, '', 1 FROM n")
                    .arg(kStored),
                error);
        db.openThrow(storeTemplate, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
        db.exec(QString::fromLatin1(kStoreSchema), error);
        // Each stored row gets a 32-character hex ZUNIQUE_ID from 16 random bytes. The UPDATE in
        // the same exec sets Z_MAX to kStored to match the Z_PK values 1..kStored just assigned.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO ZCALLRECORD (Z_ENT, Z_OPT, ZANSWERED, ZCALLTYPE, ZNUMBER_AVAILABILITY, "
                               "ZORIGINATED, ZREAD, ZDATE, ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZNAME, ZUNIQUE_ID) "
                               "SELECT 2, 1, 1, 1, 0, 0, 1, 200000000 + i * 60, i % 600, '+4940' || (1000000 + i), 'de', "
                               "'Stored ' || i, upper(hex(randomblob(16))) FROM n; "
                               "UPDATE Z_PRIMARYKEY SET Z_MAX = %1")
                    .arg(kStored),
                error);
    }
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    // Without the remove, later iterations would reuse the database already merged into. The
    // folder is created when missing.
    QString copyOf(const QString& from, const QString& folder, const QString& name) const {
        QDir().mkpath(folder);
        const QString to = QDir(folder).absoluteFilePath(name);
        QFile::remove(to);
        QFile::copy(from, to);
        return to;
    }
};

// A function-local static, so the templates are built once, at the first fixture() call. Every
// benchmark makes that call before its timed loop, so the build stays out of the timing, and the
// fixture is shared by all four benchmarks.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The 10k calls are built once and shared, so neither the merges nor the plain inserts pay for
// creating them.
const QList<_CallRecord>& calls() {
    static const QList<_CallRecord> list = [] {
        QList<_CallRecord> l;
        for (int i = 0; i < kMerged; ++i)
            l.append(newCall(i));
        return l;
    }();
    return list;
}

// Each iteration restores a fresh 50k-call copy with the timer paused, then opens, merges all
// calls in one transaction, commits and closes.
void BM_MergeIntoOlderDatabase(benchmark::State& state) {
    const QString folder = fixture().dir.filePath(QStringLiteral("old"));
    for (auto _ : state) {
        state.PauseTiming();
        // The copy takes the name IOSCallHistoryDb::kCallDbFile inside the folder that the
        // database object is then opened on.
        fixture().copyOf(fixture().oldTemplate, folder, QString::fromLatin1(IOSCallHistoryDb::kCallDbFile));
        state.ResumeTiming();
        IOSCallHistoryDb db{QDir(folder)};
        db.beginTransaction();
        for (const _CallRecord& c : calls())
            db.mergeCalls(&c);
        db.commit();
        db.close();
    }
    state.SetItemsProcessed(state.iterations() * kMerged);
}
BENCHMARK(BM_MergeIntoOlderDatabase)->Unit(benchmark::kMillisecond);

// The store variant merges with a null first argument. updateMaxPrimaryKey runs before commitTran,
// so the Z_MAX update falls inside the same transaction as the new rows.
void BM_MergeIntoStore(benchmark::State& state) {
    const QString folder = fixture().dir.filePath(QStringLiteral("store"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path =
            fixture().copyOf(fixture().storeTemplate, folder, QString::fromLatin1(IOSCallHistoryDb::kCallStoreFile));
        state.ResumeTiming();
        IOS8CallsDbCore core;
        core.open(path);
        core.beginTran();
        for (const _CallRecord& c : calls())
            core.mergeCalls(nullptr, &c);
        core.updateMaxPrimaryKey();
        core.commitTran();
        core.close();
    }
    state.SetItemsProcessed(state.iterations() * kMerged);
}
BENCHMARK(BM_MergeIntoStore)->Unit(benchmark::kMillisecond);

// The floor: the same rows through one prepared statement, no look-ups.
void plainInsert(const QString& path, const char* sql, bool store) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One explicit transaction for all 10k rows, as in the merges. Without it each step would
    // commit on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (const _CallRecord& c : calls()) {
        const QByteArray address = c.address.toUtf8();
        const QByteArray name = c.name.toUtf8();
        const qint64 secs = c.date.toSecsSinceEpoch();
        // SQLITE_TRANSIENT makes SQLite copy the text, since address and name are destroyed at the
        // end of each loop pass.
        sqlite3_bind_text(stmt, 1, address.constData(), int(address.size()), SQLITE_TRANSIENT);
        if (store) {
            // The store takes the date as a double, the Unix seconds less a fixed offset, and the
            // duration as a double, fitting its TIMESTAMP and FLOAT columns. The older table takes
            // both as integers.
            sqlite3_bind_double(stmt, 2, double(secs - 978307200));
            sqlite3_bind_double(stmt, 3, double(c.duration));
        } else {
            sqlite3_bind_int64(stmt, 2, secs);
            sqlite3_bind_int(stmt, 3, c.duration);
        }
        // Parameter 4 is flags in the older table and ZORIGINATED in the store. It is 1 only when
        // flags is 5: i = 1 binds 1, while i = 0 (flags 4) and i = 2 (flags 8) bind 0.
        sqlite3_bind_int(stmt, 4, c.flags == 5 ? 1 : 0);
        sqlite3_bind_text(stmt, 5, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        // The reset lets the one prepared statement run again. All five parameters are rebound on
        // each row.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// The floor for the older database, in its own folder and under a fixed file name, so it never
// touches the merge benchmark's copy.
void BM_PlainInsertOlderDatabase(benchmark::State& state) {
    const QString folder = fixture().dir.filePath(QStringLiteral("plain-old"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = fixture().copyOf(fixture().oldTemplate, folder, QStringLiteral("call_history.db"));
        state.ResumeTiming();
        plainInsert(path,
                    "INSERT INTO call (address, date, duration, flags, name, id, answered, read, assisted) "
                    "VALUES (?, ?, ?, ?, ?, -1, 1, 1, 0)",
                    false);
    }
    state.SetItemsProcessed(state.iterations() * kMerged);
}
BENCHMARK(BM_PlainInsertOlderDatabase)->Unit(benchmark::kMillisecond);

// The store floor computes ZUNIQUE_ID in SQL for each row, as the template does, so that cost is
// part of the floor too.
void BM_PlainInsertStore(benchmark::State& state) {
    const QString folder = fixture().dir.filePath(QStringLiteral("plain-store"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = fixture().copyOf(fixture().storeTemplate, folder, QStringLiteral("store.db"));
        state.ResumeTiming();
        plainInsert(path,
                    "INSERT INTO ZCALLRECORD (ZADDRESS, ZDATE, ZDURATION, ZORIGINATED, ZNAME, Z_ENT, Z_OPT, ZANSWERED, "
                    "ZCALLTYPE, ZNUMBER_AVAILABILITY, ZREAD, ZUNIQUE_ID) VALUES (?, ?, ?, ?, ?, 2, 1, 0, 1, 0, 1, "
                    "upper(hex(randomblob(16))))",
                    true);
    }
    state.SetItemsProcessed(state.iterations() * kMerged);
}
BENCHMARK(BM_PlainInsertStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
