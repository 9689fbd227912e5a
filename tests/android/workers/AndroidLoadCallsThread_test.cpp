// The load frame, through its reference member the calls loader, and the
// call lines themselves, against the simulated app.
#include "android/workers/AndroidLoadCallsThread.h"
#include "tests/shell/StallCancel.h"

#include "LoaderHarness.h"
#include "TestHelpers.h"

#include <QFile>

#include "core/CallRecord.h"
#include "localdb/LocalCallHistoryDb.h"

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;

namespace {

// Builds a distinct incoming call for each i. The date is 1357000000 + i, the number and name are
// derived from i and b64-encoded, and the duration is 10.
QByteArray call(int i) {
    return "$call:" + QByteArray::number(1357000000 + i) + ",incoming," + b64(QStringLiteral("+1555000%1").arg(i)) +
           "," + b64(QStringLiteral("P%1").arg(i)) + ",10";
}

// Collects the call lines for every i from `from` to `to`, inclusive.
QList<QByteArray> calls(int from, int to) {
    QList<QByteArray> lines;
    for (int i = from; i <= to; ++i)
        lines << call(i);
    return lines;
}

class CallsLoad : public loadertest::LoaderTest {
protected:
    // Runs the loader, passing an optional predicate on the progress seen so far on to runLoader
    // to decide when to press Cancel.
    Outcome load(std::function<bool(const Outcome&)> cancelWhen = {}) {
        LocalCallHistoryDb db(cachePath(QStringLiteral("calls.db")));
        ProgressForm form(QStringLiteral("Loading"));
        AndroidLoadCallsThread thread(&device, &db, &form, nullptr);
        Outcome run = loadertest::runLoader(form, thread, std::move(cancelWhen));
        // Checked before db.load(), so it shows only whether the loader created the cache file.
        cacheWritten = QFile::exists(db.filePath());
        stored = db.load();
        return run;
    }
    QList<_CallRecord> stored;
    bool cacheWritten = false;
};

// ---- the frame ----

struct FrameCase {
    const char* name;
    SimBackupDump dump;
    // The progress steps expected, in order.
    QList<Step> steps;
    QStringList acks;  // what the phone receives
    // The number of calls expected in the cache after the load.
    int rows;
};

class Frame : public CallsLoad, public ::testing::WithParamInterface<FrameCase> {};

// Each case runs a full load and must succeed with no message box. It must produce exactly the
// expected progress steps, the phone must receive the listed acknowledgements in order, and the
// cache must hold the given number of calls.
TEST_P(Frame, StoresEveryItemAndAcknowledgesEachBatch) {
    const FrameCase& c = GetParam();
    serve(QStringLiteral("calls"), c.dump);
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(received(QStringLiteral("calls"), c.acks.size()), c.acks);
    EXPECT_EQ(stored.size(), c.rows);
}

const QString kBatch = QStringLiteral("$batch:");
const QString kBye = QStringLiteral("$bye:");

// Percent is item * 100 / announced, truncated: with 3 announced, items 1, 2 and 3 give 33, 66 and
// 100. The count runs on across batches, and a separate "$batch:" goes back after each batch.
INSTANTIATE_TEST_SUITE_P(
    Calls, Frame,
    ::testing::Values(
        FrameCase{"threeInOneBatch",
                  {{}, "$count:3", {calls(1, 3)}},
                  {{33, "Calls:1 / 3"}, {66, "Calls:2 / 3"}, {100, "Calls:3 / 3"}},
                  {kBatch, kBye},
                  3},
        FrameCase{"noItems", {{}, "$count:0", {}}, {}, {kBye}, 0},
        FrameCase{"twoBatchesCountOn",
                  {{}, "$count:3", {calls(1, 2), calls(3, 3)}},
                  {{33, "Calls:1 / 3"}, {66, "Calls:2 / 3"}, {100, "Calls:3 / 3"}},
                  {kBatch, kBatch, kBye},
                  3},
        FrameCase{"moreThanAnnounced",
                  {{}, "$count:1", {calls(1, 2)}},
                  // 200 is passed on; the bar cannot show more than 100.
                  {{100, "Calls:1 / 1"}, {100, "Calls:2 / 1"}},
                  {kBatch, kBye},
                  2},
        // With nothing announced the bar stays where it is.
        FrameCase{"itemsAfterCountZero",
                  {{}, "$count:0", {calls(1, 2)}},
                  {{0, "Calls:1 / 0"}, {0, "Calls:2 / 0"}},
                  {kBatch, kBye},
                  2},
        FrameCase{"endWithTrailingText",
                  {{}, "$count:1", {calls(1, 1)}, "$end:and more"},
                  {{100, "Calls:1 / 1"}},
                  {kBatch, kBye},
                  1}),
    [](const auto& i) { return std::string(i.param.name); });

struct FailureCase {
    const char* name;
    SimBackupDump dump;
    QString box;
    // When false, the loader fails without sending "$error:" to the phone.
    bool phoneTold;  // the phone received "$error:" with the box's text
};

class FrameFailure : public CallsLoad, public ::testing::WithParamInterface<FailureCase> {};

// Each failure shows one box containing the HTML-escaped text and stores nothing. The phone never
// receives the goodbye.
TEST_P(FrameFailure, ReportsAndRollsBackEverything) {
    const FailureCase& c = GetParam();
    serve(QStringLiteral("calls"), c.dump);
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(c.box.toHtmlEscaped())) << run.boxes[0].toStdString();
    EXPECT_TRUE(stored.isEmpty());
    const QString told = QStringLiteral("$error:") + QString::fromLatin1(b64(c.box));
    const QStringList lines = receivedUntil(QStringLiteral("calls"), told);
    EXPECT_FALSE(lines.contains(kBye));
    EXPECT_EQ(lines.contains(told), c.phoneTold) << lines.join('|').toStdString();
}

// byeInsideABatch appends "$bye:" to the second batch, where only an end or a call line may come.
// noCount sends "$counted:3" where "$count:" must open the exchange.
INSTANTIATE_TEST_SUITE_P(
    Calls, FrameFailure,
    ::testing::Values(
        FailureCase{"byeInsideABatch",
                    {{}, "$count:3", {calls(1, 2), calls(3, 3) << "$bye:"}},
                    QStringLiteral("invalid command($end:,$call:), $bye:"),
                    true},
        FailureCase{"noCount",
                    {{}, "$counted:3", {}},
                    QStringLiteral("invalid feedback [$counted:3], must be [$count:]"),
                    true}),
    [](const auto& i) { return std::string(i.param.name); });

// The service sends a call with no "$batch:" before it, then waits for one line. That line is the
// b64 error holding the same text the box shows.
TEST_F(CallsLoad, LineOutsideABatchFailsTheLoad) {
    sim.setService(QStringLiteral("calls"), [](SimSession& s) {
        s.sendLine("$count:1");
        s.sendLine(call(1));
        s.readLine();
    });
    const Outcome run = load();
    const QString text = QStringLiteral("invalid command($end:,$batch:), ") + QString::fromLatin1(call(1));
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(text.toHtmlEscaped()));
    EXPECT_EQ(received(QStringLiteral("calls"), 1),
              QStringList{QStringLiteral("$error:") + QString::fromLatin1(b64(text))});
}

// The phone's own error text appears in the box between line breaks, HTML-escaped, and the call
// that arrived before it is not kept.
TEST_F(CallsLoad, PhonesErrorIsShown) {
    sim.setService(QStringLiteral("calls"), [](SimSession& s) {
        s.sendLine("$count:2");
        s.sendLine("$batch:");
        s.sendLine(call(1));
        s.sendError(QStringLiteral("call log <locked>"));
    });
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("<br/>call log &lt;locked&gt;<br/>"))) << run.boxes[0].toStdString();
    EXPECT_TRUE(stored.isEmpty());
}

// The simulated phone stalls after its third item. The test presses Cancel once progress reads
// "Calls:3 / 4", and the load must end within kPatienceMs with no box. The first batch was already
// acknowledged ("$batch:" is the only line received), yet the cache ends empty.
TEST_F(CallsLoad, CancelDuringTheSecondBatchOfAStalledPhoneUndoesTheFirst) {
    SimBackupDump dump{{}, "$count:4", {calls(1, 2), calls(3, 4)}};
    dump.stallAfterItems = 3;
    dump.stallMs = androidtest::kStallMs;
    serve(QStringLiteral("calls"), dump);
    const Outcome run = load([](const Outcome& r) { return r.steps.last().text == QLatin1String("Calls:3 / 4"); });
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(sim.receivedLines(QStringLiteral("calls")), QStringList{kBatch});
}

// The app accepts the request and then sends nothing: run as the pages run
// it, the loader ends on Cancel while the event loop turns, storing nothing.
TEST_F(CallsLoad, CancelUnderThePagesRunnerWhileTheAppNeverAnswers) {
    // The stall begins before the first item and lasts 120000 ms, far longer than the test waits.
    // Cancel is pressed while sim.busy() reports the phone is still working.
    SimBackupDump dump{{}, "$count:4", {calls(1, 4)}};
    dump.stallAfterItems = 0;
    dump.stallMs = 120000;
    serve(QStringLiteral("calls"), dump);
    LocalCallHistoryDb db(cachePath(QStringLiteral("calls.db")));
    ProgressForm form(QStringLiteral("Loading"));
    AndroidLoadCallsThread thread(&device, &db, &form, nullptr);
    const stallcancel::Outcome out = stallcancel::cancelWhenStalled(form, thread, [&] { return sim.busy(); });
    // done stays false, because the loader ends on Cancel without completing.
    EXPECT_TRUE(out.cancelPressed);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(out.boxes.isEmpty()) << out.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(db.load().isEmpty());
}

TEST_F(CallsLoad, UnknownServiceIsReportedWithoutTouchingTheCache) {
    // The simulated app refuses the service. Its refusal text reaches the box, and the cache file
    // is not created.
    sim.setRefusal(QStringLiteral("no permission"));
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("no permission"))) << run.boxes[0].toStdString();
    EXPECT_FALSE(cacheWritten);
}

TEST_F(CallsLoad, OverUsbThroughAdb) {
    // The fake adb is given a USB scenario pointing at the simulator's control port.
    androidtest::FakeAdb adb;
    adb.write(androidtest::usbPhoneScenario(sim.controlPort()));
    sim.setService(QStringLiteral("calls"), [](SimSession& s) {
        SimBackupDump{{}, "$count:2", {calls(1, 2)}}.play(s);
    });
    // The device is reset to carry only a serial.
    device = AndroidDevice();
    device.serial = QStringLiteral("SER123");
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_EQ(stored.size(), 2);
}

// ---- call lines ----

TEST_F(CallsLoad, StoresTheCallOfTheLine) {
    // A single call with known values is decoded field by field.
    serve(QStringLiteral("calls"),
          {{},
           "$count:1",
           {{"$call:1357000000,incoming," + b64(QStringLiteral("+15551234567")) + "," + b64(QStringLiteral("Anna")) +
             ",65"}}});
    ASSERT_EQ(load().result, 1);
    ASSERT_EQ(stored.size(), 1);
    const _CallRecord& c = stored[0];
    // 1357000000 seconds is 2013-01-01 00:26:40 UTC.
    EXPECT_EQ(c.date, QDateTime(QDate(2013, 1, 1), QTime(0, 26, 40), Qt::UTC));
    // The type "incoming" is stored as flags 4.
    EXPECT_EQ(c.flags, 4);
    EXPECT_EQ(c.address, QStringLiteral("+15551234567"));
    EXPECT_EQ(c.person, QStringLiteral("Anna"));
    EXPECT_EQ(c.duration, 65);
}

TEST_F(CallsLoad, SamplePhone) {
    const auto sample = samplePhone(2);
    EXPECT_EQ(load().result, 1);
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[3].person, QStringLiteral(u"Bj\u00F8rn \u00D8deg\u00E5rd"));  // newest first
}

// Call 2 is sent in both batches but is stored only once, so two rows remain although three were
// announced.
TEST_F(CallsLoad, SameCallTwiceAcrossBatchesIsStoredOnce) {
    serve(QStringLiteral("calls"), {{}, "$count:3", {calls(1, 2), calls(2, 2)}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(stored.size(), 2);
}

}  // namespace
