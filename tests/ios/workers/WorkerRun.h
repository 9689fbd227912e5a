#pragma once
// Runs a worker thread under a ProgressForm headless and tells how it ended:
// the dialog's result, the error boxes it showed and the progress texts, one
// per report the worker made.
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QThread>

#include <functional>

namespace workerrun {

struct Outcome {
    bool succeeded = false;  // the dialog finished with 1
    bool finished = false;   // the dialog finished at all
    QStringList boxes;       // texts of the message boxes shown
    QStringList texts;       // progress texts shown, in order
    QStringList statuses;    // status lines shown, in order
};

// Starts the thread made by make(form), lets whileRunning act on the form
// (e.g. cancel it), waits, then delivers the queued reports to the dialog. A
// tip the worker waits on (reportTipsWait) is delivered, with the reports
// before it, while it waits, and answered as a box.
template <typename Make>
Outcome run(Make make, const std::function<void(ProgressForm&)>& whileRunning = {}) {
    Outcome out;
    const MessageBoxHandler previous =
        setMessageBoxHandler([&out](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            out.boxes << text;
            return int(QMessageBox::Ok);
        });
    ProgressForm form(QStringLiteral("title"));
    auto thread = make(&form);
    QObject::connect(&form, &QDialog::finished, &form, [&out](int r) {
        out.finished = true;
        out.succeeded = r == 1;
    });
    struct Watch : QObject {
        Outcome* out;
        ProgressForm* form;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MetaCall) {
                out->texts << form->findChild<QLabel*>(QStringLiteral("lbProgress"))->text();
                out->statuses << form->findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
            }
            return false;
        }
    } watch;
    watch.out = &out;
    watch.form = &form;
    const bool everyBefore = setEveryProgressReportShown(true);
    thread->start();
    if (whileRunning)
        whileRunning(form);
    while (!thread->wait(10))
        if (form.waiting()) {
            form.installEventFilter(&watch);
            QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
            form.removeEventFilter(&watch);
        }
    form.installEventFilter(&watch);
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    setEveryProgressReportShown(everyBefore);
    setMessageBoxHandler(previous);
    return out;
}

}  // namespace workerrun
