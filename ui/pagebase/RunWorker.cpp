#include "RunWorker.h"

#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"

namespace {

class JobThread final : public QThread {
public:
    JobThread(ProgressForm& form, const std::function<void()>& job) : form_(form), job_(job) {}

protected:
    void run() override {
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
    const std::function<void()>& job_;
};

}  // namespace

bool runWorker(ProgressForm& form, QThread& worker) { return runUnderDialog(form, worker); }

bool runJob(ProgressForm& form, const std::function<void()>& job) {
    JobThread thread(form, job);
    return runUnderDialog(form, thread);
}
