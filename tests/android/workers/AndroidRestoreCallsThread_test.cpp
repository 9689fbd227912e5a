// The restore frame, through its reference member the calls restore, against
// the simulated app's restore service.
#include "android/workers/AndroidRestoreCallsThread.h"

#include "RestoreHarness.h"

#include "core/CallRecord.h"
#include "localdb/LocalCallHistoryDb.h"

#include <QFile>

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;
using restoretest::shape;

namespace {

// The date is 1357000000 + i seconds UTC and the address is "+1555" followed by i padded to four
// digits (i = 7 gives "+15550007"). Flags default to 4 and the duration is i % 60, so distinct i
// give distinct calls.
_CallRecord makeCall(int i, qint32 flags = 4) {
    _CallRecord c;
    c.date = QDateTime::fromSecsSinceEpoch(1357000000 + i, Qt::UTC);
    c.address = QStringLiteral("+1555%1").arg(i, 4, 10, QLatin1Char('0'));
    c.flags = flags;
    c.duration = i % 60;
    return c;
}

QList<_CallRecord> makeCalls(int n) {
    QList<_CallRecord> calls;
    for (int i = 0; i < n; ++i)
        calls << makeCall(i);
    return calls;
}

class CallsRestore : public restoretest::RestoreTest {
protected:
    // Each call opens the cache at the same path, so a second restore in one test sees what the
    // first stored. After the run it records whether the cache file exists and loads what the
    // cache now holds.
    Outcome restore(const QList<_CallRecord>& calls, std::function<bool(const Outcome&)> cancelWhen = {}) {
        LocalCallHistoryDb db(cachePath(QStringLiteral("calls.db")));
        ProgressForm form(QStringLiteral("Transferring"));
        AndroidRestoreCallsThread thread(&device, &db, calls, &form, nullptr);
        Outcome run = loadertest::runLoader(form, thread, std::move(cancelWhen));
        cacheWritten = QFile::exists(db.filePath());
        stored = db.load();
        return run;
    }
    QList<_CallRecord> stored;
    bool cacheWritten = false;
};

struct ShapeCase {
    const char* name;
    int calls;
    QStringList shape;
    QList<Step> steps;
};

class Shapes : public CallsRestore, public ::testing::WithParamInterface<ShapeCase> {};

// Calls go in batches of at most 100, and shape lists the batch sizes then "bye". Each step's
// percent is 100·sent/total rounded down: 100 of 101 gives 99, and 100 and 200 of 250 give 40 and
// 80. With 0 calls no batch is sent and no step reported, yet the run still succeeds with a count
// of 0.
TEST_P(Shapes, SendsBatchesOfAHundredAndStoresWhatWasAcknowledged) {
    const ShapeCase& c = GetParam();
    const Outcome run = restore(makeCalls(c.calls));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_EXPORT_CALLS_TO_ANDROID_SUC_%1").arg(c.calls)});
    EXPECT_EQ(shape(receivedThrough(QStringLiteral("calls"))), c.shape);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(stored.size(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, Shapes,
    ::testing::Values(ShapeCase{"none", 0, {"bye"}, {}},
                      ShapeCase{"oneFullBatch", 100, {"batch 100", "bye"}, {{100, "Calls:100 / 100"}}},
                      ShapeCase{"oneMore", 101, {"batch 100", "batch 1", "bye"},
                                {{99, "Calls:100 / 101"}, {100, "Calls:101 / 101"}}},
                      ShapeCase{"twoAndAHalf", 250, {"batch 100", "batch 100", "batch 50", "bye"},
                                {{40, "Calls:100 / 250"}, {80, "Calls:200 / 250"}, {100, "Calls:250 / 250"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallsRestore, CallLineCarriesSecondsTypeNumberAndDuration) {
    _CallRecord c;
    c.date = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    c.flags = 5;
    c.address = QStringLiteral("+49 30 1234");
    c.duration = 62;
    ASSERT_EQ(restore({c}).result, 1);
    EXPECT_EQ(restoretest::items(receivedThrough(QStringLiteral("calls"))),
              QStringList{QStringLiteral("$call:100,outgoing,%1,62").arg(QString::fromLatin1(b64(c.address)))});
}

// The second run sends call 1 again, in a batch of 2, but the cache keeps only one copy, so 2
// calls are stored.
TEST_F(CallsRestore, ACallAlreadyInTheCacheIsSentAgainAndKeptOnce) {
    ASSERT_EQ(restore({makeCall(1)}).result, 1);
    ASSERT_EQ(restore({makeCall(1), makeCall(2)}).result, 1);
    EXPECT_EQ(stored.size(), 2);
    // Reads the phone's lines up to the second "$bye:", covering both runs.
    EXPECT_EQ(shape(receivedThrough(QStringLiteral("calls"), QStringLiteral("$bye:"), 2)),
              (QStringList{"batch 1", "bye", "batch 2", "bye"}));
}

// ---- failures and cancels: acknowledged batches stay in the cache ----

struct FailureCase {
    const char* name;
    QByteArray answer;  // to the third batch
    QString box;
    QString phoneGets;  // the line the phone receives after its answer ("" for none)
};

class Failures : public CallsRestore, public ::testing::WithParamInterface<FailureCase> {};

// The sink gives c.answer to batch index 2, the third batch of 250 calls. The first two batches
// are acknowledged, so 200 calls are stored and the remaining 50 are reported as not sent. The box
// is the error text, then "<br/>", then the not-sent line.
TEST_P(Failures, KeepTheAcknowledgedBatchesAndCountTheRest) {
    const FailureCase& c = GetParam();
    SimRestoreSink sink;
    sink.answers.insert(2, c.answer);
    serveRestore(QStringLiteral("calls"), sink);
    const Outcome run = restore(makeCalls(250));
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(c.box + QStringLiteral("<br/>IDS_ANDROID_RESTORE_50_NOT_SENT")))
        << run.boxes[0].toStdString();
    EXPECT_EQ(stored.size(), 200);
    // After a reply that is not an acknowledgement, the thread tells the phone the same message as
    // "$error:" in base64. A "$error:" from the phone itself gets no line in return.
    if (!c.phoneGets.isEmpty())
        EXPECT_EQ(receivedThrough(QStringLiteral("calls"), c.phoneGets).last(), c.phoneGets);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, Failures,
    ::testing::Values(FailureCase{"phoneError", "$error:" + b64(QStringLiteral("storage full")), "storage full", ""},
                      FailureCase{"notAnAcknowledgement", "$done:", "invalid feedback [$done:], must be [$batch:]",
                                  "$error:" + QString::fromLatin1(b64(QStringLiteral(
                                                  "invalid feedback [$done:], must be [$batch:]")))}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps are reported once a batch's lines are written, so the third step means batch 2 is out and
// its acknowledgement is stalled. Cancelling there must end well within kPatienceMs and show no
// box. It keeps the 200 acknowledged calls and sends no "$bye:".
TEST_F(CallsRestore, CancelDuringAStalledAcknowledgementKeepsTheAcknowledgedBatches) {
    SimRestoreSink sink;
    sink.stallAtBatch = 2;
    sink.stallMs = androidtest::kStallMs;
    serveRestore(QStringLiteral("calls"), sink);
    const Outcome run = restore(makeCalls(250), [](const Outcome& r) { return r.steps.size() == 3; });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_EQ(stored.size(), 200);
    EXPECT_FALSE(sim.receivedLines(QStringLiteral("calls")).contains(QStringLiteral("$bye:")));
}

TEST_F(CallsRestore, CancelWhileTheFirstBatchIsWrittenLeavesTheCacheEmpty) {
    // The first progress report comes after the first batch's lines: cancel
    // there and the phone's answer is never awaited.
    SimRestoreSink sink;
    sink.stallAtBatch = 0;
    sink.stallMs = androidtest::kStallMs;
    serveRestore(QStringLiteral("calls"), sink);
    // Nothing has been acknowledged at the first step, so the cancelled run stores no call.
    const Outcome run = restore(makeCalls(150), [](const Outcome& r) { return r.steps.size() == 1; });
    EXPECT_TRUE(run.cancelled);
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_EQ(stored.size(), 0);
}

// When the service is refused, the box carries the refusal text and the cache file is never
// created.
TEST_F(CallsRestore, ARefusedServiceLeavesTheCacheUntouched) {
    sim.setRefusal(QStringLiteral("busy"));
    const Outcome run = restore(makeCalls(3));
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QLatin1String("busy"))) << run.boxes[0].toStdString();
    EXPECT_FALSE(cacheWritten);
}

}  // namespace
