/*
 * Tests backup2tool, which runs an external backup program, against the fake program of
 * BackupToolFixture. The fake records each command line in tool->calls() and replays the output,
 * exit code and running time given to setOutput. The cases cover the command lines, how output and
 * exit code decide success, inputs refused before any process starts, cancelling, and the duration
 * and progress estimates. BackupToolOutput, which reads the program's output chunk by chunk, is
 * tested on its own. Environment variables choose the program and extra restore flags.
 */
#include "ios/backup/workers/backup2tool.h"
#include "ios/backup/workers/BackupToolOutput.h"

#include "BackupToolFixture.h"
#include "TestHelpers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <future>
#include <limits>
#include <thread>

namespace {

using Tool = BackupToolTest;

TEST_F(Tool, CommandLinesOfBackupAndRestore) {
    // A backup passes only -u, while a restore adds -s and --system. Extra flags from the
    // environment are split on blanks, so the double space yields no empty argument. The root
    // comes last, in native separators.
    backup2tool t(kUdid, kUdid, QDir(root()));
    t.run(BACKUP2TOOL_BACKUP);
    t.run(BACKUP2TOOL_RESTORE);
    qputenv("QUILLOBARTE_BACKUP_RESTORE_FLAGS", "--system  --reboot");
    t.run(BACKUP2TOOL_RESTORE);
    const QString r = QDir::toNativeSeparators(QDir(root()).absolutePath());
    const QList<QStringList> expected{
        {"-u", kUdid, "backup", r},
        {"-u", kUdid, "-s", kUdid, "restore", "--system", r},
        {"-u", kUdid, "-s", kUdid, "restore", "--system", "--reboot", r},
    };
    EXPECT_EQ(tool->calls(), expected);
    // The root is made first, for its owner only; the backup lies in its UDID folder.
    EXPECT_EQ(QFileInfo(root()).permissions() & 0x0077, 0);
    EXPECT_TRUE(QFileInfo::exists(QDir(root()).filePath(kUdid + "/Manifest.mbdb")));
}

struct OutcomeCase {
    const char* name;
    QByteArray out, err;
    int exitCode;
    const char* thrown;  // nullptr: success
};

class ToolOutcome : public BackupToolTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ToolOutcome, SuccessNeedsCleanExitAndNoErrorWord) {
    const OutcomeCase& c = GetParam();
    tool->setOutput(c.out, c.err, c.exitCode);
    backup2tool t(kUdid, kUdid, QDir(root()));
    if (!c.thrown) {
        EXPECT_NO_THROW(t.run(BACKUP2TOOL_BACKUP));
        return;
    }
    try {
        t.run(BACKUP2TOOL_BACKUP);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.thrown));
    }
}

// A failure message is the error output, a newline, then the standard output. When the exit code
// is not zero it also gets "\nThe backup tool ended with exit code N.", so exitNonZeroQuiet gives
// "" + "\n" + "" + that line. The word error in any case fails a run even at exit code 0. The last
// argument names each case.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ToolOutcome,
    ::testing::Values(
        OutcomeCase{"clean", "Backup Successful.\n", "", 0, nullptr},
        OutcomeCase{"errorWordExitZero", "ERROR: Could not connect\n", "", 0, "\nERROR: Could not connect\n"},
        OutcomeCase{"errorOnStderr", "done\n", "an Error occurred\n", 0, "an Error occurred\n\ndone\n"},
        OutcomeCase{"exitNonZeroQuiet", "", "", 3, "\n\nThe backup tool ended with exit code 3."},
        OutcomeCase{"exitNonZeroWithText", "Backup Failed.\n", "", 1,
                    "\nBackup Failed.\n\nThe backup tool ended with exit code 1."}),
    [](const auto& i) { return std::string(i.param.name); });

// Each case throws before any process runs, so tool->calls() stays empty. Op 2 is refused as
// unknown, and a device id holding "../" or left empty is refused whatever the op.
TEST_F(Tool, RefusesWhatCannotRun) {
    struct Case {
        const char* name;
        QByteArray program;  // QUILLOBARTE_BACKUP_TOOL
        QString udid;
        int op;
        const char* thrown;
    };
    const QByteArray fake = QV_FAKE_BACKUP_TOOL;
    const Case cases[] = {
        {"missingProgram", "/nonexistent/idevicebackup2", kUdid, 0, "can not start AppleMobileBackup process."},
        {"unknownOp", fake, kUdid, 2, "unknown backup2tool_op."},
        {"udidWithPath", fake, "../" + kUdid.left(37), 0, "invalid device id."},
        {"emptyUdid", fake, "", 1, "invalid device id."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("QUILLOBARTE_BACKUP_TOOL", c.program);
        backup2tool t(kUdid, c.udid, QDir(root()));
        try {
            t.run(c.op);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.thrown);
        }
    }
    EXPECT_TRUE(tool->calls().isEmpty());
}

TEST_F(Tool, NoToolOnPathCannotStart) {
    qunsetenv("QUILLOBARTE_BACKUP_TOOL");
    const QByteArray path = qgetenv("PATH");
    // PATH points at the empty temporary folder and the tool variable is unset, so the program
    // cannot be found. The catch checks the message and then rethrows so EXPECT_THROW still sees
    // the exception.
    qputenv("PATH", tmp.path().toUtf8());
    backup2tool t(kUdid, kUdid, QDir(root()));
    EXPECT_THROW(
        {
            try {
                t.run(BACKUP2TOOL_BACKUP);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "can not start AppleMobileBackup process.");
                throw;
            }
        },
        std::runtime_error);
    // Restores PATH for the tests that follow.
    qputenv("PATH", path);
}

TEST_F(Tool, CancelEndsTheTool) {
    tool->setOutput("", "", 0, 2 * testutil::kPatienceMs);  // ends in time only if killed
    backup2tool t(kUdid, kUdid, QDir(root()));
    QElapsedTimer timer;
    // run blocks until the program ends, so it runs on another thread while this one cancels.
    std::future<void> running = std::async(std::launch::async, [&] { t.run(BACKUP2TOOL_BACKUP); });
    // Wait until the tool runs (it has recorded its call), then cancel.
    while (tool->calls().isEmpty() && running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    // The wait loop above also stops if run ends early, so it cannot spin forever. This pause
    // gives the started process time before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    timer.start();
    t.cancel();
    ASSERT_EQ(running.wait_for(std::chrono::milliseconds(testutil::kPatienceMs)), std::future_status::ready);
    EXPECT_NO_THROW(running.get());  // a cancel is no failure
    // The run must end within kPatienceMs even though the fake would run for twice that, so only
    // killing it can end it in time.
    EXPECT_LT(timer.elapsed(), testutil::kPatienceMs);
    EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(kUdid)));  // the tool never got to write
}

// The dialog's Cancel may come before the worker thread reaches the tool.
TEST_F(Tool, CancelBeforeTheRunStartsNoTool) {
    backup2tool t(kUdid, kUdid, QDir(root()));
    t.cancel();
    EXPECT_NO_THROW(t.run(BACKUP2TOOL_RESTORE));
    EXPECT_TRUE(tool->calls().isEmpty());
}

TEST(BackupToolEstimate, DurationAndProgress) {
    auto usage = [](qint64 total, qint64 free) {
        CFType d = CFType::newDictionary();
        d.set(QStringLiteral("TotalDataCapacity"), CFType::fromLongLong(total))
            .set(QStringLiteral("AmountDataAvailable"), CFType::fromLongLong(free));
        return d;
    };
    const qint64 mb = 1024 * 1024;
    // The estimate is the space in use, total minus free, in MB times 3/100 seconds. 10 000 MB
    // gives 300, 20 000 MB gives 600, 10 MB gives 0, and 71 582 788 233 MB gives 2 147 483 646.
    EXPECT_EQ(backup2tool::durationEstimate(usage(30000 * mb, 20000 * mb)), 300);
    EXPECT_EQ(backup2tool::durationEstimate(usage(20000 * mb, 0)), 600);
    EXPECT_EQ(backup2tool::durationEstimate(CFType()), 60);  // the device gave nothing
    EXPECT_EQ(backup2tool::durationEstimate(CFType::newDictionary()), 60);
    EXPECT_EQ(backup2tool::durationEstimate(usage(mb - 1, 0)), 60);  // under 1 MB in use
    EXPECT_EQ(backup2tool::durationEstimate(usage(10 * mb, 0)), 0);
    // Figures no disk has: a difference past 64 bits, or past an int of seconds.
    const qint64 most = std::numeric_limits<qint64>::max();
    // most minus -mb overflows qint64, and most with nothing free gives more seconds than an int
    // holds. Both fall back to 60.
    EXPECT_EQ(backup2tool::durationEstimate(usage(most, -mb)), 60);
    EXPECT_EQ(backup2tool::durationEstimate(usage(most, 0)), 60);
    EXPECT_EQ(backup2tool::durationEstimate(usage(71582788233 * mb, 0)), 2147483646);
    // Progress is elapsed over estimate times 99, capped at 99. 150 of 300 gives 49.5, while 61 of
    // 60, or any elapsed time with an estimate of 0, gives 99.
    EXPECT_DOUBLE_EQ(backup2tool::progressEstimate(150, 300), 49.5);
    EXPECT_DOUBLE_EQ(backup2tool::progressEstimate(30, 60), 49.5);
    EXPECT_DOUBLE_EQ(backup2tool::progressEstimate(61, 60), 99);
    EXPECT_DOUBLE_EQ(backup2tool::progressEstimate(5, 0), 99);
}

TEST(BackupToolEstimate, ProgressOfOutputLines) {
    const struct {
        QByteArray line;
        std::optional<double> percent;
    } cases[] = {
        {"[=======                                           ]  14%", 14},
        {"[==================================================] 100%", 100},
        {"[=    ] 7.5% (1.0 MB/3.2 MB)", 7.5},
        {"Receiving files", std::nullopt},
        {"50% done", std::nullopt},
        {"[] 1000%", std::nullopt},
    };
    // Only a bracketed bar followed by a percent from 0 to 100 counts, and text may follow the
    // percent, as in the 7.5 case. A bare "50% done" or 1000% gives nothing.
    for (const auto& c : cases)
        EXPECT_EQ(BackupToolOutput::progressOfLine(c.line), c.percent) << c.line.constData();
}

TEST(BackupToolOutputTest, ReadsLinesAsTheyArrive) {
    BackupToolOutput out;
    // A bar redrawn with carriage returns, split anywhere, then a word
    // "error" cut in two by the chunks.
    out.feed("\r[==   ]  1");
    EXPECT_EQ(out.percent(), std::nullopt);
    // A percent is taken only when its line ends. The "\r" in this chunk closes "[==   ]  10%", so
    // the percent becomes 10.
    out.feed("0%\r[====  ]  2");
    EXPECT_EQ(out.percent(), 10);
    out.feed("0%\nReceived ERR");
    EXPECT_EQ(out.percent(), 20);
    EXPECT_FALSE(out.sawError());
    out.feed("OR: device gone");
    EXPECT_FALSE(out.sawError());  // the line is not finished yet
    out.finish();
    EXPECT_TRUE(out.sawError());
    // The text keeps the raw bytes, carriage returns included.
    EXPECT_EQ(out.text(), "\r[==   ]  10%\r[====  ]  20%\nReceived ERROR: device gone");

    BackupToolOutput big;
    big.feed(QByteArray(BackupToolOutput::kKeptBytes, 'x') + QByteArray("tail\0after", 10));
    // Of the kKeptBytes + 10 bytes fed, the last kKeptBytes are kept. Cutting at the NUL then
    // drops "\0after", six bytes.
    EXPECT_EQ(big.text().size(), BackupToolOutput::kKeptBytes - 6);  // the end kept, cut at the NUL
    EXPECT_TRUE(big.text().endsWith("tail"));
    BackupToolOutput longLine;
    // Even without finish(), an unfinished line longer than kMaxLine is still searched for the
    // error word.
    longLine.feed(QByteArray(BackupToolOutput::kMaxLine, 'y') + "error");  // no line end ever
    EXPECT_TRUE(longLine.sawError());
}

TEST_F(Tool, ProgressFollowsTheDiskUsageEstimateWithAnInjectedClock) {
    setDiskUsageMB(30000, 20000);  // 10 000 MB in use: 300 s
    tool->setOutput("", "", 0, 600);
    backup2tool t(kUdid, kUdid, QDir(root()));
    qint64 now = 1000;
    // std::exchange returns the old value and stores 1150, so the first reading is 1000 and every
    // later one is 1150. That is 150 s of a 300 s estimate, giving 49.5.
    t.setClock([&now] { return std::exchange(now, 1150); });  // the start, then 150 s later
    QList<double> seen;
    QStringList texts;
    QObject::connect(&t, &backup2tool::update, [&](double pg, const QString& s1, const QString& s2) {
        seen << pg;
        texts << s1 + s2;
    });
    t.run(BACKUP2TOOL_BACKUP);
    ASSERT_FALSE(seen.isEmpty());
    // The tool's own bar (up to 91% here) may be ahead of the clock.
    EXPECT_GE(seen.first(), 49.5);
    EXPECT_LE(seen.last(), 99);
    EXPECT_EQ(texts.first(), "150 seconds passed");
    // The values never go back, even when the clock estimate trails the tool's bar.
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
}

TEST_F(Tool, ProgressEstimateAloneAfter150Seconds) {
    setDiskUsageMB(30000, 20000);  // 10 000 MB in use: 300 s
    // With no bar, only the clock counts. Every update is 150 of 300 s, which gives 49.5, and
    // progress() keeps the last one.
    tool->setOutput("", "", 0, 500, false);  // a tool that shows no bar
    backup2tool t(kUdid, kUdid, QDir(root()));
    qint64 now = 1000;
    t.setClock([&now] { return std::exchange(now, 1150); });
    QList<double> seen;
    QObject::connect(&t, &backup2tool::update, [&](double pg, const QString&, const QString&) { seen << pg; });
    t.run(BACKUP2TOOL_BACKUP);
    ASSERT_FALSE(seen.isEmpty());
    for (double pg : seen)
        EXPECT_DOUBLE_EQ(pg, 49.5);
    EXPECT_DOUBLE_EQ(t.progress(), 49.5);
}

}  // namespace
