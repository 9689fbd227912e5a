// Throughput of the local stores, each beside a plain prepared-statement
// loop over the same rows in the same run. Counters: rows_per_s (the store),
// plain_rows_per_s (the baseline) and ratio = store / baseline.
// Goal: ratio at least 0.5 for the inserts and the contact merge (measured
// 0.65 to 0.78); at least 0.15 for the contacts load, which builds every
// contact with its entity maps where the baseline only steps the rows (0.19).
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>

namespace {

// A raw connection for the baselines: the same schema, statements prepared once.
class RawDb {
public:
    // Opens the file at path, which SQLite creates if it is missing; a failure throws, so no
    // baseline ever steps statements on a connection that did not open.
    explicit RawDb(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("open");
    }
    // sqlite3_close refuses to close while prepared statements are still alive, so every baseline
    // finalizes its statements before its RawDb leaves scope.
    ~RawDb() { sqlite3_close(db_); }
    // Runs SQL with no row callback; used for BEGIN, COMMIT and the calendar seed rows, and any
    // error throws with SQLite's message.
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // A length of -1 makes SQLite read the SQL up to its terminating NUL; the caller owns the
    // returned statement and must finalize it.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return st;
    }
    // Steps until the result is no longer a row, then resets the statement and clears its
    // bindings, so the same prepared statement can be bound afresh for the next row and no value
    // from the row before leaks into it.
    void run(sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    // Exposed for sqlite3_last_insert_rowid, which the baselines need to link child rows to their
    // parent.
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy the UTF-8 bytes at once, which is required because b is
// destroyed when this function returns.
void text(sqlite3_stmt* st, int i, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Each call makes a new rule, so every store opened here holds its own instance.
QSharedPointer<AbsContactCombineRule> localRule() { return QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule); }

// Builds an entity whose data map holds the given keys with their string values.
pim::_Entity ent(std::initializer_list<std::pair<const char*, QString>> values) {
    pim::_Entity e;
    for (const auto& [k, v] : values)
        e.data.insert(QString::fromLatin1(k), v);
    return e;
}

// Six data rows: name, two phones, an e-mail, an address and a note.
pim::_Contact makeContact(int i, const QString& tag) {
    // The tag appears only in the second phone and the note, so two contacts with the same i but
    // different tags share the name, first phone, e-mail and address. For example, i = 7 with tag
    // "a" gives the phones "+491510000007" and "+4930a7".
    const QString n = QStringLiteral("Person %1").arg(i);
    pim::_Contact c(0, QString(), n);
    c.entities[1] << ent({{"data1", n}, {"data2", QStringLiteral("Person")}, {"data3", QString::number(i)}});
    c.entities[3] << ent({{"data1", QStringLiteral("+49151%1").arg(i, 7, 10, QLatin1Char('0'))}, {"data2", QStringLiteral("2")}})
                  << ent({{"data1", QStringLiteral("+4930%1%2").arg(tag).arg(i)}, {"data2", QStringLiteral("1")}});
    c.entities[4] << ent({{"data1", QStringLiteral("p%1@example.org").arg(i)}, {"data2", QStringLiteral("1")}});
    c.entities[12] << ent({{"data1", QStringLiteral("Street %1\nCity").arg(i)}, {"data4", QStringLiteral("Street %1").arg(i)},
                           {"data7", QStringLiteral("City")}});
    c.entities[9] << ent({{"data1", QStringLiteral("note %1 %2").arg(i).arg(tag)}});
    return c;
}

// One transaction around all the contacts; each contact's data rows take c.id as it stands after
// insertContact, and they are written in the key order of its entity map.
void fillContacts(LocalContactsDb& db, int from, int count, const QString& tag) {
    db.beginTransaction();
    for (int i = from; i < from + count; ++i) {
        pim::_Contact c = makeContact(i, tag);
        db.insertContact(c);
        for (auto it = c.entities.begin(); it != c.entities.end(); ++it)
            for (pim::_Entity& e : it.value())
                db.insertData(c.id, it.key(), e);
    }
    db.endTransaction(true);
}

// The same contacts written with two prepared statements.
qint64 plainInsertContacts(RawDb& raw, int from, int count, const QString& tag) {
    // Both statements are prepared once and rebound for every row; only data rows are counted, six
    // per contact.
    sqlite3_stmt* contact = raw.prepare("insert into contact(src_id,full_name) values(?,?)");
    sqlite3_stmt* data = raw.prepare(
        "insert into data(contact_id,type,src_id,data1,data2,data3,data4,data5,data6,data7,data8,data9,data10,data11)"
        " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    qint64 rows = 0;
    raw.exec("BEGIN");
    for (int i = from; i < from + count; ++i) {
        const pim::_Contact c = makeContact(i, tag);
        // The contact's source id is bound from an empty QString, because makeContact leaves the
        // source id empty.
        text(contact, 1, QString());
        text(contact, 2, c.fullName);
        raw.run(contact);
        // Read immediately after the contact insert, before any data insert changes the last
        // rowid, so that every data row points at this contact's _id.
        const qint64 id = sqlite3_last_insert_rowid(raw.handle());
        for (auto it = c.entities.cbegin(); it != c.entities.cend(); ++it) {
            for (const pim::_Entity& e : it.value()) {
                sqlite3_bind_int64(data, 1, id);
                sqlite3_bind_int(data, 2, it.key());
                text(data, 3, QString());
                // k runs from 1 to 11 and fills parameters 4 to 14, the columns data1 to data11,
                // in order; keys an entity lacks are bound as whatever e.text returns for them.
                for (int k = 1; k <= 11; ++k)
                    text(data, 3 + k, e.text(QStringLiteral("data%1").arg(k)));
                raw.run(data);
                ++rows;
            }
        }
    }
    raw.exec("COMMIT");
    sqlite3_finalize(contact);
    sqlite3_finalize(data);
    return rows;
}

// Both times cover the same rows, so plain/store time equals the store's rate divided by the
// baseline's. For example, a store time of 2 s against a baseline of 1.3 s gives a ratio of 0.65.
void report(benchmark::State& state, qint64 rows, double storeSeconds, double plainSeconds) {
    state.counters["rows"] = double(rows);
    state.counters["rows_per_s"] = rows / storeSeconds;
    state.counters["plain_rows_per_s"] = rows / plainSeconds;
    state.counters["ratio"] = plainSeconds / storeSeconds;
}

// Timed with its own clock rather than the benchmark's, so the baselines can run and be measured
// while the benchmark timing is paused.
double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// The database is filled once, before the loop. Each iteration times a raw SELECT baseline while
// the benchmark is paused, then times the store's full load of the same rows.
void BM_ContactsLoad(benchmark::State& state) {
    const int contacts = int(state.range(0));
    QTemporaryDir dir;
    LocalContactsDb db(dir.filePath(QStringLiteral("contacts.db")), localRule());
    fillContacts(db, 0, contacts, QStringLiteral("a"));
    // The filling connection is closed before the raw reader and the store reader open the same
    // file.
    db.close();
    double store = 0, plain = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            RawDb raw(dir.filePath(QStringLiteral("contacts.db")));
            sqlite3_stmt* st = raw.prepare(
                "select d.*,c.full_name,c.src_id as csrc_id from data as d inner join contact as c"
                " on d.contact_id=c._id order by contact_id asc");
            plain += seconds([&] {
                // Reset on each pass, so rows holds the count of a single pass; it is multiplied
                // by the number of iterations in report.
                rows = 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Asking every column for text makes SQLite produce its text form, which is
                    // the baseline's share of the work.
                    for (int col = 0; col < sqlite3_column_count(st); ++col)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, col));
                    ++rows;
                }
            });
            sqlite3_finalize(st);
        }
        // Opened while the timing is paused, so the measured store time covers load() only and not
        // opening the file.
        LocalContactsDb reader(dir.filePath(QStringLiteral("contacts.db")), localRule());
        state.ResumeTiming();
        store += seconds([&] { benchmark::DoNotOptimize(reader.load()); });
    }
    // store and plain are both summed over all iterations, so their ratio is unchanged by the
    // iteration count.
    report(state, rows * state.iterations(), store, plain);
}
BENCHMARK(BM_ContactsLoad)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store holds contacts 0 to N-1 with tag "a", and the incoming contacts are N/2 to 3N/2-1 with
// tag "b". With N = 5000, the store has 0..4999 and the incoming run 2500..7499, so 2500 of them
// share their index with a stored contact. The baseline inserts the same incoming contacts into an
// empty file.
void BM_ContactsMerge(benchmark::State& state) {
    const int contacts = int(state.range(0));
    double store = 0, plain = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        LocalContactsDb db(dir.filePath(QStringLiteral("contacts.db")), localRule());
        fillContacts(db, 0, contacts, QStringLiteral("a"));
        // Opening an empty store and running count() before closing it leaves plain.db with the
        // store's tables, which the raw inserts write into.
        LocalContactsDb empty(dir.filePath(QStringLiteral("plain.db")), localRule());
        empty.count();
        empty.close();
        {
            RawDb raw(dir.filePath(QStringLiteral("plain.db")));
            // Accumulated across iterations, unlike the load benchmark, so report receives the
            // total row count directly.
            plain += seconds([&] { rows += plainInsertContacts(raw, contacts / 2, contacts, QStringLiteral("b")); });
        }
        // Built while the timing is paused, so contact construction stays out of the merge time.
        QList<pim::_Contact> incoming;
        for (int i = contacts / 2; i < contacts / 2 + contacts; ++i)
            incoming << makeContact(i, QStringLiteral("b"));
        state.ResumeTiming();
        store += seconds([&] {
            db.beginTransaction();
            for (const pim::_Contact& c : incoming) {
                pim::_Contact stored;
                bool existed = false;
                benchmark::DoNotOptimize(db.mergeContact(c, stored, &existed));
            }
            db.endTransaction(true);
        });
    }
    report(state, rows, store, plain);
}
BENCHMARK(BM_ContactsMerge)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Addresses and names repeat every 700 calls, the dates are 37 s apart, the flags cycle through 4,
// 5 and 8, and durations run from 0 to 599. For example, i = 1403 gives the address
// "+491500000003", flags 8 and duration 203.
_CallRecord makeCall(int i) {
    _CallRecord c;
    c.address = QStringLiteral("+4915%1").arg(i % 700, 8, 10, QLatin1Char('0'));
    c.date = QDateTime::fromSecsSinceEpoch(1500000000 + qint64(i) * 37, Qt::UTC);
    c.flags = (i % 3 == 0) ? 4 : (i % 3 == 1 ? 5 : 8);
    c.duration = i % 600;
    c.name = QStringLiteral("Caller %1").arg(i % 700);
    return c;
}

// The call list is built once. In each iteration the baseline fills plain.db and the store fills a
// separate calls.db, so both start from an empty table.
void BM_CallsInsert(benchmark::State& state) {
    const int count = int(state.range(0));
    QList<_CallRecord> calls;
    for (int i = 0; i < count; ++i)
        calls << makeCall(i);
    double store = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        // Opening the store on plain.db and running count() gives the raw baseline the store's
        // call table to insert into.
        LocalCallHistoryDb prepared(dir.filePath(QStringLiteral("plain.db")));
        prepared.count();
        prepared.close();
        {
            RawDb raw(dir.filePath(QStringLiteral("plain.db")));
            sqlite3_stmt* st = raw.prepare(
                "insert into call(address,date,duration,flags,person,hash,name,country_code,network_code,read,assisted,"
                "face_time_data,originalAddress,answered,call_type,availability,device_id,cn,unique_id)"
                " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            plain += seconds([&] {
                raw.exec("BEGIN");
                for (const _CallRecord& c : calls) {
                    text(st, 1, c.address);
                    sqlite3_bind_int64(st, 2, c.date.toSecsSinceEpoch());
                    sqlite3_bind_int(st, 3, c.duration);
                    sqlite3_bind_int(st, 4, c.flags);
                    text(st, 5, c.person);
                    text(st, 6, QString::fromLatin1(c.hash()));
                    text(st, 7, c.name);
                    // Parameters 8 to 19, the twelve columns after name, are bound to 0.
                    for (int k = 8; k <= 19; ++k)
                        sqlite3_bind_int(st, k, 0);
                    raw.run(st);
                }
                raw.exec("COMMIT");
            });
            sqlite3_finalize(st);
        }
        // Opened with count() run before the timing resumes, so opening the file stays out of the
        // measured inserts.
        LocalCallHistoryDb db(dir.filePath(QStringLiteral("calls.db")));
        db.count();
        state.ResumeTiming();
        store += seconds([&] {
            db.beginTransaction();
            for (const _CallRecord& c : calls)
                benchmark::DoNotOptimize(db.insertCall(c));
            db.endTransaction(true);
        });
    }
    report(state, qint64(count) * state.iterations(), store, plain);
}
BENCHMARK(BM_CallsInsert)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Events come one hour apart, each lasting 30 min, spread over five calendars by name, each with
// one default reminder.
void BM_EventsInsert(benchmark::State& state) {
    const int count = int(state.range(0));
    QList<_CalendarEvent> events;
    for (int i = 0; i < count; ++i) {
        _CalendarEvent e(0, 0, QStringLiteral("Calendar %1").arg(i % 5));
        e.start = QDateTime::fromSecsSinceEpoch(1500000000 + qint64(i) * 3600, Qt::UTC);
        e.end = e.start.addSecs(1800);
        e.summary = QStringLiteral("Event %1").arg(i);
        e.reminders << _CalendarReminder();
        events << e;
    }
    double store = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        LocalCalendarsDb prepared(dir.filePath(QStringLiteral("plain.db")));
        prepared.count();
        prepared.close();
        {
            RawDb raw(dir.filePath(QStringLiteral("plain.db")));
            // In a fresh table these five rows receive rowids 1 to 5 in this order, which the
            // calendar_id binding below relies on.
            raw.exec("insert into calendars(name) values('Calendar 0'),('Calendar 1'),('Calendar 2'),('Calendar 3'),('Calendar 4')");
            sqlite3_stmt* ev = raw.prepare(
                "insert into events(calendar_id,tz,start_date,end_date,summary,description,rrule,all_day,hash,src_id,url)"
                " values(?,?,?,?,?,?,?,?,?,?,?)");
            sqlite3_stmt* rem = raw.prepare("insert into reminders(event_id,minutes,method,src_id) values(?,?,?,?)");
            plain += seconds([&] {
                raw.exec("BEGIN");
                int i = 0;
                for (const _CalendarEvent& e : events) {
                    // Event i names "Calendar i%5", whose rowid is 1 + i%5. For example, i = 7
                    // gives "Calendar 2" and calendar_id 3.
                    sqlite3_bind_int64(ev, 1, 1 + i++ % 5);
                    text(ev, 2, e.tz);
                    sqlite3_bind_int64(ev, 3, e.start.toSecsSinceEpoch());
                    sqlite3_bind_int64(ev, 4, e.end.toSecsSinceEpoch());
                    text(ev, 5, e.summary);
                    text(ev, 6, e.description);
                    text(ev, 7, e.rrule);
                    sqlite3_bind_int(ev, 8, e.allDay);
                    text(ev, 9, QString::fromLatin1(e.hash()));
                    text(ev, 10, e.srcId);
                    text(ev, 11, e.url);
                    raw.run(ev);
                    // The event's rowid is read right after its insert, so each reminder attaches
                    // to the event just written.
                    sqlite3_bind_int64(rem, 1, sqlite3_last_insert_rowid(raw.handle()));
                    sqlite3_bind_int(rem, 2, 15);
                    sqlite3_bind_int(rem, 3, 1);
                    text(rem, 4, QString());
                    raw.run(rem);
                }
                raw.exec("COMMIT");
            });
            sqlite3_finalize(ev);
            sqlite3_finalize(rem);
        }
        LocalCalendarsDb db(dir.filePath(QStringLiteral("calendars.db")));
        db.count();
        state.ResumeTiming();
        store += seconds([&] {
            db.beginTransaction();
            for (const _CalendarEvent& e : events)
                benchmark::DoNotOptimize(db.insertEvent(0, e, nullptr));
            db.endTransaction(true);
        });
    }
    report(state, qint64(count) * state.iterations(), store, plain);
}
BENCHMARK(BM_EventsInsert)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Supplies a main that parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
