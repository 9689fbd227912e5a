#include "Prompts.h"

#include "ProgressForm.h"

#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QThread>
#include <QTimer>

namespace {

DialogHandler& dialogSlot() {
    static DialogHandler handler;
    return handler;
}

FileDialogHandler& fileSlot() {
    static FileDialogHandler handler;
    return handler;
}

QString answer(const FileRequest& request, QString* selectedFilter, QWidget* parent) {
    if (const FileDialogHandler& h = fileSlot()) {
        FileAnswer a = h(request);
        if (selectedFilter)
            *selectedFilter = a.selectedFilter;
        return a.path;
    }
    switch (request.kind) {
    case FileRequest::OpenFile:
        return QFileDialog::getOpenFileName(parent, request.caption, request.dir, request.filter, selectedFilter);
    case FileRequest::SaveFile:
        return QFileDialog::getSaveFileName(parent, request.caption, request.dir, request.filter, selectedFilter);
    case FileRequest::Folder:
        break;
    }
    return QFileDialog::getExistingDirectory(parent, request.caption, request.dir);
}

int running = 0;  // dialogs execDialog runs now (GUI thread only)

constexpr int kShowWaitMs = 200;

struct Running {
    Running() { ++running; }
    ~Running() { --running; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

// Turns the event loop until thread has ended; before, while it still runs,
// calls onWait once. Counts as a running dialog meanwhile.
void turnUntilFinished(QThread& thread, QEventLoop::ProcessEventsFlags flags, const std::function<void()>& onWait) {
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    // Connected before the test: a finish after it reaches the loop.
    if (thread.isRunning()) {
        const Running scope;
        if (onWait)
            onWait();
        loop.exec(flags);
    }
    thread.wait();  // the finished signal comes just before the thread ends
}

// Waits for a worker that may still be inside a device call, a statement or
// a child process after its dialog closed. User input waits meanwhile (the
// page that runs the worker must not go away under it); a wait that lasts
// shows the dialog again, modal, without Cancel and saying what it waits for
// (ProgressForm::showWhileWorkerEnds). What the worker reports meanwhile is
// dropped, as it was never shown once the dialog had returned.
void awaitWorker(ProgressForm& form, QThread& worker) {
    struct DropReports final : QObject {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MetaCall; }
    } dropReports;
    form.installEventFilter(&dropReports);
    QTimer showLater;  // a worker that ends at once (after its success) makes no flash
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &form, &ProgressForm::showWhileWorkerEnds);
    turnUntilFinished(worker, QEventLoop::ExcludeUserInputEvents, [&] {
        form.setCancelEnabled(false);
        showLater.start(kShowWaitMs);
    });
    form.hide();
}

}  // namespace

int execDialog(QDialog& dialog) {
    const Running scope;
    if (const DialogHandler& h = dialogSlot())
        return h(dialog);
    return dialog.exec();
}

int dialogsRunning() { return running; }

bool runUnderDialog(ProgressForm& form, QThread& worker) {
    worker.start(QThread::InheritPriority);
    const int result = execDialog(form);
    awaitWorker(form, worker);
    return result == 1 && !form.cancelled();
}

void runDetached(std::function<void()> work, QObject* context, std::function<void()> done) {
    QThread* thread = QThread::create(std::move(work));
    // Queued to context's thread, and dropped with context.
    QObject::connect(thread, &QThread::finished, context, std::move(done));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

DialogHandler setDialogHandler(DialogHandler handler) {
    DialogHandler previous = std::move(dialogSlot());
    dialogSlot() = std::move(handler);
    return previous;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(fileSlot());
    fileSlot() = std::move(handler);
    return previous;
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    return answer({FileRequest::OpenFile, caption, dir, filter}, selectedFilter, parent);
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    return answer({FileRequest::SaveFile, caption, dir, filter}, selectedFilter, parent);
}

QString askExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return answer({FileRequest::Folder, caption, dir, QString()}, nullptr, parent);
}
