// The progress dialog driven by real worker threads: what the worker reports
// reaches the user, how the dialog ends, and that Cancel releases the worker.
#include "gui/ProgressForm.h"

#include "gui/Prompts.h"

#include "TestHelpers.h"
#include "tests/gui/MessageBoxRecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A worker as the pages write them: a QThread subclass whose run() catches
// the integer cancel apart from other exceptions.
class LambdaWorker : public QThread {
public:
    explicit LambdaWorker(std::function<void()> body) : body_(std::move(body)) {}
    ~LambdaWorker() override { wait(); }
    std::atomic<bool> sawCancel{false};

protected:
    void run() override {
        try {
            body_();
        } catch (int) {
            sawCancel = true;
        }
    }

private:
    std::function<void()> body_;
};

// Waits in the worker, bounded, until the dialog is cancelled.
void waitForCancel(ProgressForm& form) {
    testutil::waitUntil([&] { return form.cancelled(); });
}

QString labelText(const ProgressForm& form, const char* name) {
    return form.findChild<QLabel*>(QLatin1String(name))->text();
}
int barValue(const ProgressForm& form) {
    return form.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value();
}
QPushButton* cancelButton(const ProgressForm& form) {
    return form.findChild<QPushButton*>(QStringLiteral("btnCancel"));
}

// Runs fn on the GUI thread once the dialog's event loop is running.
void whenShown(ProgressForm& form, std::function<void()> fn) {
    QTimer::singleShot(0, &form, [&form, fn = std::move(fn)] {
        if (!form.isVisible())
            (void)QTest::qWaitFor([&] { return form.isVisible(); }, testutil::kPatienceMs);
        fn();
    });
}

struct ProgressCase {
    const char* name;
    QString status;
    int percent;
    QString text;
    QString wantStatus;
    int wantBar;
    QString wantText;
};

class ProgressTexts : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTexts, ShowsWhatTheWorkerReported) {
    const ProgressCase& c = GetParam();
    ProgressForm form(QStringLiteral("Title"));
    reportProgress(&form, {}, 30, {});  // the state a running worker left
    LambdaWorker worker([&] { reportProgress(&form, c.status, c.percent, c.text); });
    worker.start();
    worker.wait();
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(labelText(form, "lbStatus"), c.wantStatus);
    EXPECT_EQ(barValue(form), c.wantBar);
    EXPECT_EQ(labelText(form, "lbProgress"), c.wantText);
    for (const char* name : {"lbStatus", "lbProgress"})  // names in them are never markup
        EXPECT_EQ(form.findChild<QLabel*>(QLatin1String(name))->textFormat(), Qt::PlainText) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ProgressTexts,
    ::testing::Values(
        ProgressCase{"defaultText", {}, 50, {}, QStringLiteral("Title"), 50, QStringLiteral("Progress:50%")},
        ProgressCase{"keepBar", QStringLiteral("Phase 2"), -1, QStringLiteral("Calls:3 / 9"), QStringLiteral("Phase 2"), 30,
                     QStringLiteral("Calls:3 / 9")},
        ProgressCase{"keepBarDefaultText", {}, -1, {}, QStringLiteral("Title"), 30, QStringLiteral("Progress:30%")},
        ProgressCase{"zero", {}, 0, {}, QStringLiteral("Title"), 0, QStringLiteral("Progress:0%")},
        ProgressCase{"full", QStringLiteral("Done soon"), 100, {}, QStringLiteral("Done soon"), 100,
                     QStringLiteral("Progress:100%")},
        ProgressCase{"markupInNames", QStringLiteral("Copying <b>a</b>.txt"), 40, QStringLiteral("<i>x</i> & y"),
                     QStringLiteral("Copying <b>a</b>.txt"), 40, QStringLiteral("<i>x</i> & y")}),
    [](const auto& i) { return std::string(i.param.name); });

// Counts the queued calls that reach the dialog.
class CallCounter : public QObject {
public:
    explicit CallCounter(QObject& target) { target.installEventFilter(this); }
    int calls = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        calls += e->type() == QEvent::MetaCall;
        return false;
    }
};

// Two reports a worker makes before the dialog took the first reach it in
// one call, which shows what showing both in turn would leave.
struct Report {
    QString status;
    int percent;
    QString text;
};

struct MergeCase {
    const char* name;
    Report first, second;
    QString wantStatus;
    int wantBar;
    QString wantText;
};

class MergedReports : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergedReports, ShowWhatTheLastLeavesInOneCall) {
    const MergeCase& c = GetParam();
    ProgressForm form(QStringLiteral("Title"));
    reportProgress(&form, {}, 30, {});  // the state a running worker left
    LambdaWorker worker([&] {
        for (const Report& r : {c.first, c.second})
            reportProgress(&form, r.status, r.percent, r.text);
    });
    worker.start();
    worker.wait();
    const CallCounter counter(form);
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(labelText(form, "lbStatus"), c.wantStatus);
    EXPECT_EQ(barValue(form), c.wantBar);
    EXPECT_EQ(labelText(form, "lbProgress"), c.wantText);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, MergedReports,
    ::testing::Values(
        MergeCase{"laterReplaces",
                  {QStringLiteral("Phase 1"), 10, QStringLiteral("a")},
                  {QStringLiteral("Phase 2"), 20, QStringLiteral("b")},
                  QStringLiteral("Phase 2"), 20, QStringLiteral("b")},
        MergeCase{"emptyStatusKeepsTheNewLine",
                  {QStringLiteral("Phase 2"), 40, QStringLiteral("a")},
                  {{}, 50, QStringLiteral("b")},
                  QStringLiteral("Phase 2"), 50, QStringLiteral("b")},
        MergeCase{"negativePercentKeepsTheNewBar",
                  {{}, 40, QStringLiteral("a")},
                  {QStringLiteral("Phase 2"), -1, {}},
                  QStringLiteral("Phase 2"), 40, QStringLiteral("Progress:40%")},
        MergeCase{"bothKeepTheBarBefore",
                  {{}, -1, QStringLiteral("a")},
                  {{}, -1, {}},
                  QStringLiteral("Title"), 30, QStringLiteral("Progress:30%")}),
    [](const auto& i) { return std::string(i.param.name); });

// A worker that reports every item does not flood the GUI thread with a call
// per item; the dialog still ends showing the last report, before the success
// the worker reported after it.
TEST(ProgressForm, ManyReportsReachTheDialogInFewCallsAndTheLastIsShownBeforeTheSuccess) {
    constexpr int kItems = 10000;
    MessageBoxRecorder boxes;
    ProgressForm form(QStringLiteral("Title"));
    QString statusAtSuccess, textAtSuccess;
    int barAtSuccess = -1;
    boxes.onShown = [&](const ShownBox&) {
        statusAtSuccess = labelText(form, "lbStatus");
        textAtSuccess = labelText(form, "lbProgress");
        barAtSuccess = barValue(form);
    };
    LambdaWorker worker([&] {
        reportProgress(&form, QStringLiteral("Exporting Messages..."), -1, {});
        for (int i = 1; i <= kItems; ++i)
            reportProgress(&form, {}, i * 100 / kItems, QStringLiteral("Messages: %1/%2").arg(i).arg(kItems));
        reportSuccess(&form, QStringLiteral("Exported"));
    });
    worker.start();
    worker.wait();  // every report made before the dialog takes any
    const CallCounter counter(form);
    EXPECT_EQ(form.exec(), 1);
    EXPECT_LT(counter.calls, 10);
    EXPECT_EQ(statusAtSuccess, QStringLiteral("Exporting Messages..."));
    EXPECT_EQ(textAtSuccess, QStringLiteral("Messages: 10000/10000"));
    EXPECT_EQ(barAtSuccess, 100);
}

// A report held back while the dialog keeps its pace is shown before a
// success that reaches the dialog first.
TEST(ProgressForm, AReportHeldBackIsShownBeforeTheSuccessAfterIt) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    std::atomic<bool> firstShown{false};
    std::atomic<bool> successPosted{false};
    QString textAtSuccess;
    boxes.onShown = [&](const ShownBox&) { textAtSuccess = labelText(form, "lbProgress"); };
    LambdaWorker worker([&] {
        reportProgress(&form, {}, 10, QStringLiteral("first"));
        testutil::waitUntil([&] { return firstShown.load(); });
        reportProgress(&form, {}, 20, QStringLiteral("last"));
        reportSuccess(&form, QStringLiteral("done"));
        successPosted = true;
    });
    // Once the first report shows, the dialog takes the success before any
    // timer of its own can run.
    QObject::connect(form.findChild<QProgressBar*>(), &QProgressBar::valueChanged, &form, [&](int value) {
        if (value != 10)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                testutil::waitUntil([&] { return successPosted.load(); });
                QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
            },
            Qt::QueuedConnection);
        firstShown = true;
    });
    worker.start();
    EXPECT_EQ(form.exec(), 1);
    worker.wait();
    EXPECT_EQ(textAtSuccess, QStringLiteral("last"));
}

TEST(ProgressForm, IsAFramelessStyledDialogShowingItsTitle) {
    ProgressForm form(QStringLiteral("Transferring Bookmarks to iPhone..."));
    EXPECT_EQ(form.objectName(), QStringLiteral("ProgressForm"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(form.styleSheet().isEmpty());
    EXPECT_EQ(form.size(), QSize(350, 122));
    EXPECT_EQ(labelText(form, "lbStatus"), QStringLiteral("Transferring Bookmarks to iPhone..."));
    EXPECT_EQ(labelText(form, "lbProgress"), QString());
    EXPECT_EQ(cancelButton(form)->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(form.cancelled());
    EXPECT_FALSE(form.waiting());
}

// A status longer than the line shows on as many lines as it needs, with the
// bar, the progress text and Cancel below it as designed; a word longer than
// a whole line loses its middle to an ellipsis and stays whole in the
// tooltip. A short status afterwards gives the dialog its first shape back.
struct StatusCase {
    const char* name;
    QString status;
    bool elided;
};

class LongStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(LongStatus, ShowsOnLinesThatFitTheDialog) {
    const StatusCase& c = GetParam();
    ProgressForm form(QStringLiteral("Title"));
    LambdaWorker worker([&] { reportProgress(&form, c.status, 40, {}); });
    worker.start();
    worker.wait();
    QCoreApplication::sendPostedEvents(&form);
    const auto* status = form.findChild<QLabel*>(QStringLiteral("lbStatus"));
    const QWidget* bar = form.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    const QWidget* text = form.findChild<QLabel*>(QStringLiteral("lbProgress"));
    if (c.elided) {
        EXPECT_TRUE(status->text().contains(QChar(0x2026))) << status->text().toStdString();
        EXPECT_EQ(status->toolTip(), c.status);
    } else {
        EXPECT_EQ(status->text(), c.status);
    }
    const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 100000), Qt::TextWordWrap,
                                                            status->text());
    EXPECT_LE(needed.width(), status->width());
    EXPECT_LE(needed.height(), status->height());
    EXPECT_EQ(status->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(status->width(), 311);
    EXPECT_EQ(bar->y(), status->y() + status->height() + 4);
    EXPECT_EQ(text->y(), bar->y() + 30);
    EXPECT_EQ(cancelButton(form)->y(), bar->y() + 50);
    EXPECT_EQ(form.size(), QSize(350, bar->y() + 82));
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at the dialog
        form.grab().save(QDir(dir).filePath(QStringLiteral("progressform-%1.png").arg(QLatin1String(c.name))));

    LambdaWorker shorter([&] { reportProgress(&form, QStringLiteral("Done soon"), -1, {}); });
    shorter.start();
    shorter.wait();
    // Shown when the dialog's pace lets it, a frame after the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Done soon"); }, testutil::kPatienceMs));
    EXPECT_TRUE(status->toolTip().isEmpty());
    EXPECT_EQ(status->height(), 16);
    EXPECT_EQ(bar->y(), 40);
    EXPECT_EQ(form.size(), QSize(350, 122));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, LongStatus,
    ::testing::Values(
        StatusCase{"deviceName", QStringLiteral("Deleting the local database Quillobarte Sim Phone-backup of 2013"),
                   false},
        StatusCase{"threeLines",
                   QStringLiteral("Extracting /var/mobile/Library/AddressBook/AddressBookImages.sqlitedb from the "
                                  "archive of the iPhone named Quillobarte Sim Phone-backup"),
                   false},
        StatusCase{"wordLongerThanALine",
                   QStringLiteral("Extracting 3d0d7e5fb2ce288813306e4d4636395e047a3d283d0d7e5fb2ce288813306e4d4636 "
                                  "now"),
                   true}),
    [](const auto& i) { return std::string(i.param.name); });

// A disabled Cancel (Clear Cache, Delete local Database, the wait after a
// Cancel) looks disabled: grey where the enabled one is blue, its text
// grey where the enabled one's is black.
TEST(ProgressForm, DisabledCancelLooksDisabled) {
    ProgressForm form({});
    QPushButton* cancel = cancelButton(form);
    const QImage enabled = cancel->grab().toImage();
    form.setCancelEnabled(false);
    const QImage disabled = cancel->grab().toImage();
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty()) {
        enabled.save(QDir(dir).filePath(QStringLiteral("cancel-enabled.png")));
        disabled.save(QDir(dir).filePath(QStringLiteral("cancel-disabled.png")));
        form.grab().save(QDir(dir).filePath(QStringLiteral("progressform-cancel-disabled.png")));
    }
    // The background beside the text, and the darkest pixel (the text).
    const auto background = [](const QImage& image) { return QColor(image.pixel(4, image.height() / 2)); };
    const auto darkest = [](const QImage& image) {
        int darkest = 255;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    EXPECT_GT(background(enabled).blue() - background(enabled).red(), 30);
    EXPECT_LT(std::abs(background(disabled).blue() - background(disabled).red()), 8);
    EXPECT_LT(darkest(enabled), 60);
    EXPECT_GT(darkest(disabled), 110);
}

// After Cancel, a worker still inside a step is waited for under the dialog,
// which shows again with Cancel disabled, saying what it waits for when the
// worker's live hook tells it; without such a hook its status stays.
struct WaitCase {
    const char* name;
    QString waitStatus;
    QString wantStatus;
};

class ShownAgain : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ShownAgain, SaysWhatItWaitsFor) {
    const WaitCase& c = GetParam();
    MessageBoxRecorder boxes;
    ProgressForm form(QStringLiteral("Title"));
    std::atomic<bool> release{false};
    LambdaWorker worker([&] {
        const ProgressForm::CancelHook hook(&form, [] {}, c.waitStatus);
        waitForCancel(form);
        testutil::waitUntil([&] { return release.load(); });
    });
    QString statusShown;
    bool cancelEnabledShown = true;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (release || !form.cancelled() || !form.isVisible())
            return;
        statusShown = labelText(form, "lbStatus");
        cancelEnabledShown = cancelButton(form)->isEnabled();
        release = true;
    });
    ticker.start(5);
    whenShown(form, [&] { QTest::mouseClick(cancelButton(form), Qt::LeftButton); });
    EXPECT_FALSE(runUnderDialog(form, worker));
    EXPECT_TRUE(release);
    EXPECT_EQ(statusShown, c.wantStatus);
    EXPECT_FALSE(cancelEnabledShown);
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, ShownAgain,
    ::testing::Values(WaitCase{"hookWithWaitStatus", QStringLiteral("Waiting for the device"),
                               QStringLiteral("Waiting for the device")},
                      WaitCase{"hookWithout", QString(), QStringLiteral("Title")}),
    [](const auto& i) { return std::string(i.param.name); });

struct EndCase {
    const char* name;
    bool error;
    QString message;
    int wantResult;
    int wantBoxes;
    QMessageBox::Icon wantIcon;
};

class ProgressEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgressEnd, WorkerReportClosesTheDialog) {
    const EndCase& c = GetParam();
    MessageBoxRecorder boxes;
    ProgressForm form({});
    LambdaWorker worker([&] {
        reportProgress(&form, {}, 50, {});
        c.error ? reportError(&form, c.message) : reportSuccess(&form, c.message);
    });
    worker.start(QThread::InheritPriority);
    const int result = form.exec();
    worker.wait();
    EXPECT_EQ(result, c.wantResult);
    EXPECT_EQ(form.cancelled(), c.wantResult == 0);
    ASSERT_EQ(boxes.shown.size(), c.wantBoxes);
    if (c.wantBoxes) {
        EXPECT_EQ(boxes.shown[0].icon, c.wantIcon);
        EXPECT_TRUE(boxes.shown[0].text.contains(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ProgressEnd,
    ::testing::Values(EndCase{"silentSuccess", false, {}, 1, 0, QMessageBox::NoIcon},
                      EndCase{"successWithText", false, QStringLiteral("12 calls loaded"), 1, 1, QMessageBox::Information},
                      EndCase{"error", true, QStringLiteral("disk full"), 0, 1, QMessageBox::Critical},
                      EndCase{"emptyErrorStillShown", true, {}, 0, 1, QMessageBox::Critical}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ProgressForm, WorkerErrorReachesTheBoxAsItsCharactersOnTheirLines) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    LambdaWorker worker([&] {
        try {
            throw std::runtime_error("open <cache> & \"db\"\nline 2");
        } catch (const std::exception& e) {
            reportError(&form, e);
        }
    });
    worker.start(QThread::InheritPriority);
    EXPECT_EQ(form.exec(), 0);
    worker.wait();
    ASSERT_EQ(boxes.shown.size(), 1);
    QTextDocument shown;
    shown.setHtml(boxes.shown[0].text);
    EXPECT_TRUE(shown.toPlainText().contains(QStringLiteral("\nopen <cache> & \"db\"\nline 2\n")))
        << shown.toPlainText().toStdString();
}

TEST(ProgressForm, ShowsProgressWhileRunning) {
    MessageBoxRecorder boxes;
    ProgressForm form(QStringLiteral("Backing up contacts..."));
    QPixmap shot;
    std::atomic<bool> release{false};
    LambdaWorker worker([&] {
        reportProgress(&form, {}, 42, QStringLiteral("Contacts:42 / 100"));
        testutil::waitUntil([&] { return bool(release); });
        reportSuccess(&form, {});
    });
    worker.start();
    whenShown(form, [&] {
        (void)QTest::qWaitFor([&] { return barValue(form) == 42; }, testutil::kPatienceMs);
        shot = form.grab();
        release = true;
    });
    EXPECT_EQ(form.exec(), 1);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(350, 122) * shot.devicePixelRatio());
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at the dialog
        shot.save(QDir(dir).filePath(QStringLiteral("progressform.png")));
}

TEST(ProgressForm, WorkerThatEndsBeforeTheDialogRunsStillClosesIt) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    LambdaWorker worker([&] { reportSuccess(&form, {}); });
    worker.start();
    worker.wait();  // the queued success waits for the dialog's own loop
    EXPECT_EQ(form.exec(), 1);
    EXPECT_FALSE(form.cancelled());
}

TEST(ProgressForm, CancelEndsWithZeroOnceAndALateSuccessIsNeverShown) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    QSignalSpy userCancel(&form, &ProgressForm::userCacel);
    LambdaWorker worker([&] {
        reportProgress(&form, {}, 10, {});
        waitForCancel(form);
        reportSuccess(&form, QStringLiteral("late"));
        reportError(&form, QStringLiteral("late error"));
    });
    worker.start();
    whenShown(form, [&] { QTest::mouseClick(cancelButton(form), Qt::LeftButton); });
    const int result = form.exec();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(form.cancelled());
    worker.wait();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(userCancel.count(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.cancelled());  // the late success did not turn the cancel into a success
    EXPECT_EQ(form.result(), 0);
}

TEST(ProgressForm, EscapeAndCloseRequestsAndDisabledCancelLeaveItOpen) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    form.setCancelEnabled(false);
    std::atomic<bool> release{false};
    bool stillOpen = false;
    LambdaWorker worker([&] {
        testutil::waitUntil([&] { return bool(release); });
        reportSuccess(&form, {});
    });
    worker.start();
    whenShown(form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        form.close();
        form.reject();
        QTest::mouseClick(cancelButton(form), Qt::LeftButton);
        QCoreApplication::processEvents();
        stillOpen = form.isVisible();
        release = true;
    });
    EXPECT_EQ(form.exec(), 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(form.cancelled());
}

TEST(ProgressForm, TipBlocksTheWorkerUntilTheUserClosesIt) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    std::atomic<bool> pastTip{false};
    bool blockedWhileOpen = false;
    bool formOpenDuringTip = false;
    bool waitingDuringTip = false;
    boxes.onShown = [&](const ShownBox& box) {
        if (box.text != QLatin1String("Make it the default app"))
            return;
        QTest::qWait(450);  // the worker polls at least twice meanwhile
        blockedWhileOpen = !pastTip;
        formOpenDuringTip = form.isVisible();
        waitingDuringTip = form.waiting();
    };
    LambdaWorker worker([&] {
        reportTipsWait(&form, QStringLiteral("Make it the default app"));
        pastTip = true;
        reportSuccess(&form, {});
    });
    worker.start();
    EXPECT_EQ(form.exec(), 1);
    worker.wait();
    EXPECT_TRUE(blockedWhileOpen);
    EXPECT_TRUE(formOpenDuringTip);
    EXPECT_TRUE(waitingDuringTip);
    EXPECT_TRUE(pastTip);
    EXPECT_FALSE(form.waiting());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Information);
}

TEST(ProgressForm, TipAfterCancelThrowsTheWorkersCancel) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    std::atomic<bool> pastTip{false};
    LambdaWorker worker([&] {
        waitForCancel(form);
        reportTipsWait(&form, QStringLiteral("never shown"));
        pastTip = true;
    });
    worker.start();
    whenShown(form, [&] { QTest::mouseClick(cancelButton(form), Qt::LeftButton); });
    EXPECT_EQ(form.exec(), 0);
    ASSERT_TRUE(worker.wait(QDeadlineTimer(testutil::kPatienceMs)));  // would hang without the cancel check
    EXPECT_TRUE(worker.sawCancel);
    EXPECT_FALSE(pastTip);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ProgressForm, TipPendingWhenTheDialogEndsReleasesTheWorker) {
    // The worker posts its tip while its own error is being shown: the
    // dialog ends with 0, and the pending tip must not hold the worker.
    MessageBoxRecorder boxes;
    ProgressForm form({});
    LambdaWorker worker([&] {
        reportError(&form, QStringLiteral("broken"));
        reportTipsWait(&form, QStringLiteral("tip"));
    });
    worker.start();
    EXPECT_EQ(form.exec(), 0);
    QCoreApplication::processEvents();  // deliver the tip call after the end
    ASSERT_TRUE(worker.wait(QDeadlineTimer(testutil::kPatienceMs)));
    EXPECT_TRUE(worker.sawCancel);
    EXPECT_EQ(boxes.shown.size(), 1);
}

// A worker blocked where it cannot look at the flag (a receive from a silent
// peer) is released by its hook: Cancel shuts the socket down. A hook made
// after the cancel acts at once.
TEST(ProgressForm, CancelHookBreaksAWaitTheWorkerCannotPoll) {
    MessageBoxRecorder boxes;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ProgressForm form({});
    std::atomic<bool> blocked{false};
    std::atomic<bool> lateHookRan{false};
    LambdaWorker worker([&] {
        {
            const ProgressForm::CancelHook hook(&form, [&] { ::shutdown(fds[0], SHUT_RDWR); });
            blocked = true;
            char c;
            (void)::recv(fds[0], &c, 1, 0);  // the peer never writes
        }
        const ProgressForm::CancelHook late(&form, [&] { lateHookRan = true; });
        throw -1;
    });
    worker.start();
    whenShown(form, [&] {
        (void)QTest::qWaitFor([&] { return blocked.load(); }, 60000);
        QTest::mouseClick(cancelButton(form), Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), 0);
    EXPECT_TRUE(worker.wait(QDeadlineTimer(60000)));
    EXPECT_TRUE(worker.sawCancel);
    EXPECT_TRUE(lateHookRan);
    ::close(fds[0]);
    ::close(fds[1]);
}

// After Cancel, a worker that still needs time is waited for while the event
// loop turns: here it can only end on a signal from a GUI timer that ticks
// during the wait. The dialog, modal, has Cancel disabled and counts as a
// running dialog meanwhile.
TEST(ProgressForm, RunUnderDialogWaitsForTheWorkerWithoutBlockingTheEventLoop) {
    MessageBoxRecorder boxes;
    ProgressForm form({});
    std::atomic<bool> release{false};
    std::atomic<bool> releasedByTimer{false};
    LambdaWorker worker([&] {
        waitForCancel(form);
        const QDeadlineTimer ceiling(120000);
        while (!release && !ceiling.hasExpired())
            QThread::msleep(2);
        releasedByTimer = release.load();
    });
    int ticksWhileWaiting = 0;
    bool upWhileWaiting = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Cancel is disabled only once the dialog returned and the wait began.
        if (!form.cancelled() || cancelButton(form)->isEnabled() || release)
            return;
        upWhileWaiting = dialogsRunning() > 0;
        // A wait that lasts shows the dialog again, modal.
        if (++ticksWhileWaiting >= 3 && form.isVisible() && form.isModal())
            release = true;
    });
    ticker.start(5);
    whenShown(form, [&] { QTest::mouseClick(cancelButton(form), Qt::LeftButton); });
    EXPECT_FALSE(runUnderDialog(form, worker));
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(releasedByTimer);
    EXPECT_TRUE(upWhileWaiting);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(dialogsRunning(), 0);
}

// Work whose wait nothing can break is left to end on its own: the caller
// goes on while it still waits, and what follows it runs on the GUI thread,
// only for a context that is still there.
TEST(ProgressForm, DetachedWorkLeavesTheCallerAtOnceAndReportsOnlyToALiveContext) {
    for (const bool contextStays : {true, false}) {
        SCOPED_TRACE(contextStays ? "context stays" : "context gone");
        std::atomic<bool> release{false}, ended{false};
        QThread* doneOn = nullptr;
        auto context = std::make_unique<QObject>();
        // Lives as long as the work's thread object, which goes after done.
        auto token = std::make_shared<int>();
        const std::weak_ptr<int> watch = token;
        runDetached(
            [&, token] {
                testutil::waitUntil([&] { return release.load(); });
                ended = true;
            },
            context.get(), [&] { doneOn = QThread::currentThread(); });
        token.reset();
        EXPECT_FALSE(ended);
        if (!contextStays)
            context.reset();
        release = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.expired(); }, testutil::kPatienceMs));
        EXPECT_TRUE(ended);
        EXPECT_EQ(doneOn, contextStays ? qApp->thread() : nullptr);
    }
}

}  // namespace
