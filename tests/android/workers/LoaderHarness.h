#pragma once
// Runs an Android loader the way a page does (dialog, start, exec, wait)
// against the simulated companion app over Wi-Fi on a free port. Boxes are
// recorded instead of shown; every change the dialog's progress line and bar
// take is recorded in order, each report the worker made shown on its own.
#include "AndroidTestSupport.h"
#include "SimBackupDump.h"
#include "SimCompanionApp.h"
#include "SimSession.h"
#include "TestHelpers.h"

#include "android/AndroidDevice.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace loadertest {

struct Step {
    int percent;
    QString text;
    bool operator==(const Step&) const = default;
};
inline void PrintTo(const Step& s, std::ostream* os) { *os << s.percent << " " << s.text.toStdString(); }

struct Outcome {
    int result = -1;
    bool cancelled = false;
    QStringList boxes;
    QList<Step> steps;
    qint64 cancelToEndMs = -1;  // from the Cancel press to the end of the wait
};

// Dispatches the dialog's queued calls itself, so that the state after each
// one can be read.
class StepRecorder : public QObject {
public:
    StepRecorder(ProgressForm& form, Outcome& run, std::function<bool(const Outcome&)> cancelWhen)
        : form_(form), run_(run), cancelWhen_(std::move(cancelWhen)) {
        bar_ = form.findChild<QProgressBar*>();
        label_ = form.findChild<QLabel*>(QStringLiteral("lbProgress"));
        last_ = {bar_->value(), label_->text()};
        form.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &form_ || event->type() != QEvent::MetaCall)
            return false;
        static_cast<QObject&>(form_).event(event);
        const Step now{bar_->value(), label_->text()};
        if (!(now == last_)) {
            run_.steps << now;
            last_ = now;
            if (cancelWhen_ && !cancelled_ && cancelWhen_(run_)) {
                cancelled_ = true;
                clock.start();
                form_.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
            }
        }
        return true;
    }
    QElapsedTimer clock;

private:
    ProgressForm& form_;
    Outcome& run_;
    std::function<bool(const Outcome&)> cancelWhen_;
    QProgressBar* bar_;
    QLabel* label_;
    Step last_;
    bool cancelled_ = false;
};

// thread is constructed with form; cancelWhen (may be empty) presses Cancel
// after the first step for which it is true; onBox (may be empty) is called
// with each box's text while the box is open.
template <typename Thread>
Outcome runLoader(ProgressForm& form, Thread& thread, std::function<bool(const Outcome&)> cancelWhen = {},
                  std::function<void(const QString&)> onBox = {}) {
    Outcome run;
    const MessageBoxHandler previous =
        setMessageBoxHandler([&run, &onBox](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            run.boxes << text;
            if (onBox)
                onBox(text);
            return int(QMessageBox::Ok);
        });
    StepRecorder recorder(form, run, std::move(cancelWhen));
    const bool everyBefore = setEveryProgressReportShown(true);
    thread.start(QThread::InheritPriority);
    run.result = form.exec();
    thread.wait();
    setEveryProgressReportShown(everyBefore);
    if (recorder.clock.isValid())
        run.cancelToEndMs = recorder.clock.elapsed();
    run.cancelled = form.cancelled();
    setMessageBoxHandler(previous);
    return run;
}

// A simulated phone reached over Wi-Fi, and a cache folder.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        androidtest::useFreeServicePorts();
        const quint16 port = sim.start();
        ASSERT_NE(port, 0);
        device.wifi = true;
        device.host = QStringLiteral("127.0.0.1");
        device.port = port;
        ASSERT_TRUE(dir.isValid());
    }
    QString cachePath(const QString& file) const { return dir.filePath(file); }
    void serve(const QString& service, SimBackupDump dump) {
        sim.setService(service, [dump](SimSession& s) { dump.play(s); });
    }
    // The lines the app received on service, once it has read `count` of them
    // (the loader may end before the app has read its last line).
    QStringList received(const QString& service, qsizetype count) const {
        testutil::waitUntil([&] { return sim.receivedLines(service).size() >= count; });
        return sim.receivedLines(service);
    }

    // Points the device at the simulated app's sample phone (the fixture
    // files of tools/android/sample), served in batches of batchSize lines.
    std::unique_ptr<SimCompanionApp> samplePhone(int batchSize) {
        auto sample = std::make_unique<SimCompanionApp>(testutil::sourcePath(QStringLiteral("tools/android/sample")));
        sample->setBatchSize(batchSize);
        device.port = sample->start();
        EXPECT_NE(device.port, 0);
        return sample;
    }
    // The lines received on service once line is among them `times` times
    // (or after testutil::kPatienceMs); a second run's last line needs times
    // 2, as the first run's copy of it is there already.
    QStringList receivedUntil(const QString& service, const QString& line, qsizetype times = 1) const {
        testutil::waitUntil([&] { return sim.receivedLines(service).count(line) >= times; });
        return sim.receivedLines(service);
    }

    // The lines received on service once every session of the app has
    // ended (or after testutil::kPatienceMs): for a line that must not come.
    QStringList receivedWhenDone(const QString& service) const {
        testutil::waitUntil([&] { return !sim.busy(); });
        return sim.receivedLines(service);
    }

    SimCompanionApp sim;
    AndroidDevice device;
    QTemporaryDir dir;
};

inline QByteArray b64(const QString& text) { return SimSession::field(text); }

}  // namespace loadertest
