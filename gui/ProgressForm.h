#pragma once
// The modal dialog under which every long operation runs, and the only
// channel through which a worker thread talks to the user.
//
// Caller (GUI thread): construct the dialog and the worker on the stack, start
// the worker, run exec(); the step counts as done only when exec() returned 1
// and cancelled() is false; then wait for the worker's end, also after an
// error or a cancel, so the worker's pointer stays valid (runUnderDialog in
// Prompts.h does all this without blocking the event loop).
//
// Worker (its own thread): never touches a widget; calls the reporters below
// with the dialog's pointer, tests cancelled() before each item and then
// throws the integer -1, which its run() catches to roll back silently; ends
// every run that was not cancelled with exactly one reportSuccess or
// reportError. A wait that cannot test the flag (a blocked receive, a long
// SQL statement, a child process) is broken by a CancelHook instead.
#include <QDialog>
#include <QString>

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "gui/BoxText.h"
#include "gui/WinMovable.h"

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressForm : public QDialog {
    Q_OBJECT
public:
    // title shows in the status line until a progress call replaces it.
    explicit ProgressForm(const QString& title, QWidget* parent = nullptr);
    ~ProgressForm() override;

    void setCancelEnabled(bool enabled);

    // GUI thread, once exec() returned while the worker still runs (it ends
    // the step under way): shows the dialog again, application-modal, with
    // Cancel disabled and the status line saying what it waits for, the wait
    // status of the latest live hook that has one; else the status stays.
    void showWhileWorkerEnds();

    // True once the dialog finished with 0 (Cancel pressed or an error
    // reported); false before and after a finish with a non-zero result.
    // Any thread.
    bool cancelled() const noexcept { return cancelled_.load(); }
    // True while a tip a worker asked for is still open. Any thread.
    bool waiting() const noexcept { return waiting_.load(); }

    // Worker side: while a hook lives, the dialog's finish with 0 (Cancel or
    // a reported error) runs its action once on the GUI thread; a hook made
    // after that finish runs it at once on the making thread. The action
    // breaks a wait of the worker (shuts a socket down, interrupts a
    // statement) and must be quick and thread-safe; it never runs after the
    // hook's destructor returned. waitStatus, when given, is what the dialog
    // says while it waits for the worker to end the step under way after it
    // returned (showWhileWorkerEnds). Made and destroyed on the worker's
    // thread, within the run; a null form makes an idle hook.
    class CancelHook {
    public:
        CancelHook(ProgressForm* form, std::function<void()> action, QString waitStatus = {});
        ~CancelHook();
        CancelHook(const CancelHook&) = delete;
        CancelHook& operator=(const CancelHook&) = delete;

    private:
        friend class ProgressForm;
        ProgressForm* form_;
        std::function<void()> action_;
        QString waitStatus_;
    };

    // Neither Escape nor a close request ends the dialog: only the worker's
    // report or Cancel does.
    void accept() override;
    void reject() override;

signals:
    // The user pressed Cancel; emitted before the dialog closes.
    void userCacel();

private slots:
    void updateProgress(const QString& status, int curProgress, const QString& progressText);
    void errorOccurred(const BoxText& err);
    void succeed(const BoxText& tipsStr);
    void onFinish(int result);
    void tipsWait(const BoxText& info);
    void cancel();

private:
    struct Ui {
        QProgressBar* progressBar;
        QLabel* lbProgress;
        QPushButton* btnCancel;
        QLabel* lbStatus;
    };

    // Shows text in the status line wrapped onto as many lines as it needs
    // (the widgets below and the dialog's bottom edge move with it); a word
    // longer than a line loses its middle to an ellipsis, and the whole text
    // is then the line's tooltip.
    void setStatus(const QString& text);

    // The reporters reach the dialog's slots only through post; only the
    // tip wait sets the waiting flag.
    friend void reportProgress(ProgressForm* form, const QString& status, int percent, const QString& text);
    friend void reportError(ProgressForm* form, const BoxText& message);
    friend void reportSuccess(ProgressForm* form, const BoxText& message);
    friend void reportTipsWait(ProgressForm* form, const BoxText& info);

    // Runs slot with args on the dialog's thread: queued from a worker, at
    // once on the GUI thread; dropped when the dialog is gone by then. A
    // progress report still held back is shown first: a success, an error
    // or a tip never overtakes a progress report made before it.
    template <class... Params, class... Args>
    static void post(ProgressForm* form, void (ProgressForm::*slot)(Params...), Args... args) {
        QMetaObject::invokeMethod(
            form,
            [form, slot, args...] {
                form->showPendingProgress();
                (form->*slot)(args...);
            },
            Qt::AutoConnection);
    }

    // A progress report as updateProgress takes it.
    struct Progress {
        QString status;
        int percent;
        QString text;
    };
    // Progress reports are paced: a worker's report is shown at once when
    // none was shown in the last frame's time, else held, and a later report
    // made meanwhile takes its place, so a worker reporting every item keeps
    // the GUI thread to one call and one repaint a frame. On the GUI thread a
    // report is shown at once. Any thread.
    void postProgress(const QString& status, int percent, const QString& text);
    // Shows the report held back, if any. GUI thread.
    void showPendingProgress();
    // Shows the report held back and holds later ones for a frame; without
    // one, ends the hold. GUI thread.
    void paceProgress();

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> waiting_{false};
    std::mutex hookLock_;
    QList<CancelHook*> hooks_;  // the live ones, under hookLock_
    std::mutex progressLock_;
    std::optional<Progress> pendingProgress_;  // under progressLock_: made, not yet shown
    bool progressPaced_ = false;               // under progressLock_: a paceProgress call is due
    WinMovable movable_;
    std::unique_ptr<Ui> ui;
    // Set once the first success or error is being handled, and when the
    // dialog finished: later reports (a success after Cancel, a second
    // report) show nothing.
    bool closing_ = false;
};

// Worker-side reporters: callable from any thread; each queues a call to the
// dialog on the GUI thread (called on the GUI thread they act at once). A null
// form is ignored. Messages are plain text (an exception stands for its text)
// unless made with BoxText::rich; the box escapes them.

// status "" keeps the status line; percent < 0 keeps the bar; text "" shows
// "Progress:<percent>%". Both are shown as plain text. Reports a worker makes
// faster than the dialog shows them are merged: the dialog may skip one that
// a later one replaces, but shows the last, and before a success or error
// reported after it.
void reportProgress(ProgressForm* form, const QString& status, int percent, const QString& text);
// For tests that follow a worker report by report: while set, each progress
// report reaches its dialog in a call of its own, neither held back nor
// merged with the next. Returns the previous setting. Any thread.
bool setEveryProgressReportShown(bool every);
// Shows the error box (and posts the error report), then closes the dialog
// with 0, which also sets cancelled().
void reportError(ProgressForm* form, const BoxText& message);
// Closes the dialog with 1, after an information box when message is not empty.
void reportSuccess(ProgressForm* form, const BoxText& message);
// Shows info in an information box and blocks the calling worker, polling
// every 200 ms, until the user closed it. Throws the integer -1 (the worker's
// cancel) when the dialog has been cancelled, instead of waiting for a tip
// that would never be shown. Worker thread only.
void reportTipsWait(ProgressForm* form, const BoxText& info);
