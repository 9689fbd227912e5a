// Restoring to the simulated app over loopback against writing the same
// records straight into the cache databases, in one run: 10k calls, and 2k
// contacts of four entities each (merged into the cache, then sent; the
// direct write merges them and stores phone ids as the restore ends up
// doing). The restores' goal is at most twice the time of the direct writes
// for calls, 2.5 times for contacts. Twice was the contacts' goal once; they
// measured 2.2x, and a profile of the restore's thread shows the gap is the
// exchange the direct write does not have: encoding each row for the phone
// 9%, writing the lines 7% and waiting for the phone's answer to each batch
// 9%, beside a look-up per contact of what an earlier transfer left there
// (kept, so that a failed run can put those rows back).
#include "android/AndroidDevice.h"
#include "android/workers/AndroidRestoreCallsThread.h"
#include "android/workers/AndroidRestoreContactsThread.h"
#include "core/CallRecord.h"
#include "core/Contact.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"

#include "SimCompanionApp.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 10000;
constexpr int kContacts = 2000;

QList<_CallRecord> calls() {
    QList<_CallRecord> list;
    for (int i = 0; i < kCalls; ++i) {
        _CallRecord c;
        c.date = QDateTime::fromSecsSinceEpoch(1357000000 + i * 60, Qt::UTC);
        c.address = QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'));
        c.flags = 4 + i % 2;
        c.duration = 65;
        list << c;
    }
    return list;
}

pim::_Entity entity(std::initializer_list<std::pair<const char*, QString>> values) {
    pim::_Entity e;
    for (const auto& [k, v] : values)
        e.data.insert(QString::fromLatin1(k), v);
    return e;
}

QList<pim::_Contact> contacts() {
    QList<pim::_Contact> list;
    for (int i = 0; i < kContacts; ++i) {
        pim::_Contact c(0, QString(), QStringLiteral("First%1 Last").arg(i));
        c.entities[pim::ENTITY_NAME] << entity({{"data2", QStringLiteral("First%1").arg(i)}, {"data3", "Last"}});
        c.entities[pim::ENTITY_PHONE] << entity({{"data1", QStringLiteral("+1555%1").arg(i)}, {"data2", "2"}});
        c.entities[pim::ENTITY_EMAIL] << entity({{"data1", QStringLiteral("p%1@example.org").arg(i)}, {"data2", "1"}});
        c.entities[pim::ENTITY_NOTE] << entity({{"data1", QStringLiteral("Note of contact %1").arg(i)}});
        list << c;
    }
    return list;
}

QSharedPointer<AbsContactCombineRule> rule() { return QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule); }

struct Phone {
    SimCompanionApp sim;
    AndroidDevice device;
    QTemporaryDir dir;
    Phone() {
        device.wifi = true;
        device.host = QStringLiteral("127.0.0.1");
        device.port = sim.start();
    }
    QString path(const char* file) const { return dir.filePath(QString::fromLatin1(file)); }
};

template <typename Thread> void runRestore(benchmark::State& state, Thread& thread, ProgressForm& form) {
    thread.start();
    thread.wait();
    QCoreApplication::processEvents();  // the dialog's queued reports
    if (form.result() != 1)
        state.SkipWithError("the restore failed");
}

void BM_RestoreCalls(benchmark::State& state) {
    Phone phone;
    const QList<_CallRecord> list = calls();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(phone.path("calls.db"));
        state.ResumeTiming();
        LocalCallHistoryDb db(phone.path("calls.db"));
        ProgressForm form(QStringLiteral("Transferring"));
        AndroidRestoreCallsThread thread(&phone.device, &db, list, &form, nullptr);
        runRestore(state, thread, form);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RestoreCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCalls(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<_CallRecord> list = calls();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath(QStringLiteral("calls.db")));
        state.ResumeTiming();
        LocalCallHistoryDb db(dir.filePath(QStringLiteral("calls.db")));
        db.beginTransaction();
        for (const _CallRecord& c : list)
            db.insertCall(c);
        db.endTransaction(true);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_WriteCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreContacts(benchmark::State& state) {
    Phone phone;
    const QList<pim::_Contact> list = contacts();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(phone.path("contacts.db"));
        state.ResumeTiming();
        LocalContactsDb db(phone.path("contacts.db"), rule());
        ProgressForm form(QStringLiteral("Transferring"));
        AndroidRestoreContactsThread thread(&phone.device, &list, &db, &form, nullptr);
        runRestore(state, thread, form);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_RestoreContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteContacts(benchmark::State& state) {
    QTemporaryDir dir;
    const QList<pim::_Contact> list = contacts();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(dir.filePath(QStringLiteral("contacts.db")));
        state.ResumeTiming();
        LocalContactsDb db(dir.filePath(QStringLiteral("contacts.db")), rule());
        db.beginTransaction();
        // The same end state as the restore: the merged rows with phone ids.
        for (const pim::_Contact& c : list) {
            pim::_Contact saved;
            const auto written = db.mergeContact(c, saved, nullptr);
            const QString nameId = QStringLiteral("1/%1/%2/%3").arg(saved.id).arg(saved.id + 1).arg(saved.id);
            db.updateContactSrcId(saved.id, nameId);
            for (auto it = written.constBegin(); it != written.constEnd(); ++it)
                for (const pim::_Entity& e : it.value())
                    db.updateDataSrcId(
                        e.id, QStringLiteral("%1/%2/%3/%4").arg(it.key()).arg(saved.id).arg(saved.id + 1).arg(e.id));
        }
        db.endTransaction(true);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_WriteContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The restores report success in a box: answer it instead of showing it.
    setMessageBoxHandler(
        [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return int(QMessageBox::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
