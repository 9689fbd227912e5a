/*
 * Runs page jobs on worker threads under a progress dialog. runJob wraps a callable in JobThread,
 * which lends an object to the worker and turns the job's ending into a report to the dialog;
 * runDetachedJob uses runDetached instead and carries any exception back to the caller through a
 * shared slot.
 */
#include "RunWorker.h"

#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"

#include <exception>
#include <memory>

namespace {

class JobThread final : public QThread {
public:
    JobThread(ProgressForm& form, const std::function<void()>& job, QObject* lent)
        : form_(form), job_(job), lent_(lent), home_(QThread::currentThread()) {
        // This runs in the constructor, on the caller's thread and before the thread starts,
        // because an object can only be pushed away from the thread it lives in.
        if (lent_)
            lent_->moveToThread(this);
    }

protected:
    void run() override {
        // Back home however the job ends; the caller uses it only after the wait.
        const struct GiveBack {
            QObject* lent;
            QThread* home;
            ~GiveBack() {
                if (lent)
                    lent->moveToThread(home);
            }
        } giveBack{lent_, home_};
        try {
            job_();
        } catch (int) {
            return;  // cancelled: the dialog is closed already
        } catch (const std::exception& e) {
            reportError(&form_, e);
            return;
        }
        reportSuccess(&form_, QString());
    }

private:
    ProgressForm& form_;
    // This stays valid because runJob's job outlives the thread object it builds and waits on.
    const std::function<void()>& job_;
    QObject* lent_;
    QThread* home_;
};

}  // namespace

bool runWorker(ProgressForm& form, QThread& worker) { return runUnderDialog(form, worker); }

bool runJob(ProgressForm& form, const std::function<void()>& job, QObject* lent) {
    JobThread thread(form, job, lent);
    return runUnderDialog(form, thread);
}

bool runDetachedJob(ProgressForm& form, std::function<void()> job) {
    // It is shared with the detached job, which may still write it after a Cancel has made this
    // function return false.
    auto thrown = std::make_shared<std::exception_ptr>();
    runDetached(
        [job = std::move(job), thrown] {
            try {
                job();
            } catch (...) {
                *thrown = std::current_exception();
            }
        },
        &form, [&form] { reportSuccess(&form, QString()); });
    // After a Cancel, anything the job throws later is dropped.
    if (execDialog(form) != 1 || form.cancelled())
        return false;
    if (*thrown)
        std::rethrow_exception(*thrown);
    return true;
}
