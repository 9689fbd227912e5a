#pragma once
// Runs a worker thread under a real ProgressForm, headless: message boxes are
// recorded instead of shown, and the progress bar's values are collected, one
// per report the worker made.
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"

#include <QList>
#include <QProgressBar>
#include <QStringList>
#include <QThread>

namespace workerharness {

struct Run {
    int result = -1;
    bool cancelled = false;
    QStringList boxes;     // texts of every box shown
    QList<int> progress;   // distinct values the bar took
};

// Starts thread (constructed with form), runs form modally, waits for the thread.
template <typename Thread>
Run runUnder(ProgressForm& form, Thread& thread) {
    Run run;
    const MessageBoxHandler previous = setMessageBoxHandler(
        [&run](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            run.boxes << text;
            return int(QMessageBox::Ok);
        });
    if (auto* bar = form.findChild<QProgressBar*>())
        QObject::connect(bar, &QProgressBar::valueChanged, &form, [&run](int v) { run.progress << v; });
    const bool everyBefore = setEveryProgressReportShown(true);
    thread.start();
    run.result = form.exec();
    thread.wait();
    run.cancelled = form.cancelled();
    setEveryProgressReportShown(everyBefore);
    setMessageBoxHandler(previous);
    return run;
}

// Runs thread after the form was cancelled; no dialog is shown.
template <typename Thread>
void runCancelled(ProgressForm& form, Thread& thread) {
    form.done(0);
    thread.start();
    thread.wait();
}

}  // namespace workerharness
