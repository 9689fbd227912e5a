// Loading from the simulated app over loopback against writing the same
// records straight into the cache databases, in one run: 10k calls, and 5k
// contacts of six entities each (30k data rows). The loaders' goal is at most
// twice the time of the direct writes.
#include "android/AndroidDevice.h"
#include "android/backuplines.h"
#include "android/contactcodec.h"
#include "android/workers/AndroidLoadCallsThread.h"
#include "android/workers/AndroidLoadContactsThread.h"
#include "core/CallRecord.h"
#include "core/Contact.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "gui/ProgressForm.h"

#include "SimBackupDump.h"
#include "SimCompanionApp.h"
#include "SimSession.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 10000;
constexpr int kContacts = 5000;
// Both services play their lines in batches of this many lines: 10000 calls make 20 batches, and
// 30000 contact lines make 60.
constexpr int kBatch = 500;

QByteArray b64(const QString& s) { return SimSession::field(s); }

QList<QByteArray> callLines() {
    QList<QByteArray> lines;
    for (int i = 0; i < kCalls; ++i)
        lines << "$call:" + QByteArray::number(1357000000 + i * 60) + ",incoming," +
                     b64(QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'))) + "," +
                     b64(QStringLiteral("Person %1").arg(i)) + ",65";
    return lines;
}

// Six entities per contact, written as the phone would.
QList<std::pair<int, pim::_Entity>> contactEntities(int i) {
    const auto make = [i](int kind, int row, std::initializer_list<std::pair<const char*, QString>> values) {
        // The chained args fill both %2 with i. For kind 3, i = 7 and row 43, the source id is
        // "3/7/7/43".
        pim::_Entity e(0, QStringLiteral("%1/%2/%2/%3").arg(kind).arg(i).arg(row));
        for (const auto& [k, v] : values)
            e.data.insert(QString::fromLatin1(k), v);
        return std::pair<int, pim::_Entity>(kind, e);
    };
    // Rows run from i*6 to i*6+5, so no two entities share a row. Contact 1 uses rows 6 to 11.
    return {make(1, i * 6, {{"data2", QStringLiteral("First%1").arg(i)}, {"data3", QStringLiteral("Last")}}),
            make(3, i * 6 + 1, {{"data2", "2"}, {"data1", QStringLiteral("+1555%1").arg(i)}}),
            make(3, i * 6 + 2, {{"data2", "3"}, {"data1", QStringLiteral("+1666%1").arg(i)}}),
            make(4, i * 6 + 3, {{"data2", "1"}, {"data1", QStringLiteral("p%1@example.org").arg(i)}}),
            make(9, i * 6 + 4, {{"data1", QStringLiteral("Note of contact %1").arg(i)}}),
            make(10, i * 6 + 5, {{"data2", "1"}, {"data1", QStringLiteral("Company")}, {"data4", QStringLiteral("Title")}})};
}

QList<QByteArray> contactLines() {
    QList<QByteArray> lines;
    // The loop starts at 1 and runs through kContacts, giving 5000 contacts and 30000 "$ent:"
    // lines.
    for (int i = 1; i <= kContacts; ++i)
        for (const auto& [kind, e] : contactEntities(i))
            lines << "$ent:" + contactcodec::encodeAndroidEntity(kind, i, i, e).toLatin1();
    return lines;
}

struct Phone {
    SimCompanionApp sim;
    AndroidDevice device;
    QTemporaryDir dir;
    Phone() {
        // The dump is captured by value, so every session the loader opens replays the same
        // "$count:10000" header and batches.
        sim.setService(QStringLiteral("calls"), [dump = SimBackupDump{{}, "$count:" + QByteArray::number(kCalls),
                                                                      SimBackupDump::split(callLines(), kBatch)}](
                                                    SimSession& s) { dump.play(s); });
        // The contacts dump is built by forService from the simulated app's own device info rather
        // than by hand like the calls dump.
        SimBackupDump contacts = SimBackupDump::forService(QStringLiteral("contacts"), contactLines(), kBatch,
                                                           sim.deviceInfo());
        sim.setService(QStringLiteral("contacts"), [contacts](SimSession& s) { contacts.play(s); });
        device.wifi = true;
        device.host = QStringLiteral("127.0.0.1");
        device.port = sim.start();
    }
    QString path(const char* file) const { return dir.filePath(QString::fromLatin1(file)); }
};

template <typename Thread>
void runLoader(benchmark::State& state, Thread& thread, ProgressForm& form) {
    thread.start();
    thread.wait();
    QCoreApplication::processEvents();  // the dialog's queued reports
    // A failed load marks the benchmark as errored, so its time is not reported as a valid result.
    if (form.result() != 1)
        state.SkipWithError("the load failed");
}

void BM_LoadCalls(benchmark::State& state) {
    // The simulated app is built once per benchmark, outside the timed loop. Each pass deletes
    // calls.db while timing is paused, so every load starts from an empty cache.
    Phone phone;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(phone.path("calls.db"));
        state.ResumeTiming();
        LocalCallHistoryDb db(phone.path("calls.db"));
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadCallsThread thread(&phone.device, &db, &form, nullptr);
        runLoader(state, thread, form);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_LoadCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertCalls(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<QByteArray> lines = callLines();
    QList<_CallRecord> calls;
    for (const QByteArray& line : lines)
        calls << backuplines::parseCall(QString::fromLatin1(line.mid(6)).split(QLatin1Char(',')));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath(QStringLiteral("calls.db")));
        state.ResumeTiming();
        LocalCallHistoryDb db(dir.filePath(QStringLiteral("calls.db")));
        // All 10000 inserts go in one transaction, so the timed work is the database writes alone.
        db.beginTransaction();
        for (const _CallRecord& c : calls)
            db.insertCall(c);
        db.endTransaction(true);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_InsertCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each database gets its own LocalDbCombineRule instance.
QSharedPointer<AbsContactCombineRule> rule() { return QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule); }

void BM_LoadContacts(benchmark::State& state) {
    Phone phone;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(phone.path("contacts.db"));
        state.ResumeTiming();
        LocalContactsDb db(phone.path("contacts.db"), rule());
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadContactsThread thread(&db, &phone.device, &form, nullptr);
        runLoader(state, thread, form);
    }
    // Items are counted as data rows, 5000 × 6 = 30000, to match the direct-write baseline.
    state.SetItemsProcessed(state.iterations() * kContacts * 6);
}
BENCHMARK(BM_LoadContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertContacts(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath(QStringLiteral("contacts.db")));
        // The entities are rebuilt while timing is paused, so only the database work is measured.
        QList<QList<std::pair<int, pim::_Entity>>> contacts;
        for (int i = 1; i <= kContacts; ++i)
            contacts << contactEntities(i);
        state.ResumeTiming();
        LocalContactsDb db(dir.filePath(QStringLiteral("contacts.db")), rule());
        db.beginTransaction();
        for (auto& entities : contacts) {
            // The contact takes its source id and full name from its first entity. The data rows
            // are then attached under contact.id once insertContact has run.
            pim::_Contact contact(0, entities[0].second.srcId, pim::fullName(entities[0].second));
            db.insertContact(contact);
            for (auto& [kind, e] : entities)
                db.insertData(contact.id, kind, e);
        }
        db.endTransaction(true);
    }
    state.SetItemsProcessed(state.iterations() * kContacts * 6);
}
BENCHMARK(BM_InsertContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication, which ProgressForm needs, start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
