#pragma once
// How a page runs work that waits on a device, a process or a big folder:
// on a worker thread under its progress dialog, through runUnderDialog of
// Prompts.h (start it, run the dialog, wait for its end without blocking the
// event loop).
#include "gui/ProgressForm.h"

#include <QThread>

#include <functional>
#include <utility>

class QObject;

// True when the dialog closed with success and was not cancelled.
bool runWorker(ProgressForm& form, QThread& worker);
// The same for a Worker built from args followed by the dialog and parent
// (the workers' common constructor tail), under a new progress dialog titled
// title over parent.
template <class Worker, class... Args>
bool runUnder(const QString& title, QWidget* parent, Args&&... args) {
    ProgressForm form(title, parent);
    Worker worker(std::forward<Args>(args)..., &form, parent);
    return runWorker(form, worker);
}
// The same for a page's own device calls that have no worker class: job runs
// on a thread of its own and talks to the user only through form's reporters
// (never a widget); it tests form's cancelled flag between items and throws
// the integer -1 to stop silently; a std::exception it throws becomes the
// dialog's error (escaped); returning closes the dialog with success.
// lent, when given, is an object of the calling thread without a parent (a
// page's connection to a phone, say): it moves to the job's thread for the
// job and back before the call returns, so the job may use it as its own.
bool runJob(ProgressForm& form, const std::function<void()>& job, QObject* lent = nullptr);
// The same for a job whose wait no Cancel can break (the read of a backup's
// big property list): Cancel returns false at once and leaves the job to end
// on its own thread, so job must own or share all it touches (never the
// caller's locals, and never anything the caller uses after a false) and
// never touch a widget. Whatever the job throws passes to the caller once
// the job has ended.
bool runDetachedJob(ProgressForm& form, std::function<void()> job);
