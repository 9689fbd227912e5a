// A page's own device call run on a worker thread under its dialog: the
// dialog's answer, and an object lent to the job, which lives on the job's
// thread meanwhile and is back on the caller's however the job ends.
#include "ui/pagebase/RunWorker.h"

#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "gui/ProgressForm.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(RunJob, LendsAnObjectToTheJobsThreadAndTakesItBack) {
    struct Case {
        const char* name;
        std::function<void(ProgressForm&)> job;
        bool cancel;
        bool done;
        int errorBoxes;
    };
    const QList<Case> cases = {
        {"succeeds", [](ProgressForm&) {}, false, true, 0},
        {"throws", [](ProgressForm&) { throw std::runtime_error("gone"); }, false, false, 1},
        {"cancelled",
         [](ProgressForm& form) {
             while (!form.cancelled())
                 QThread::msleep(1);
             throw -1;
         },
         true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        PromptScript prompts;
        prompts.answer("ProgressForm", [&c](QDialog& d) {
            if (c.cancel)
                QTimer::singleShot(0, &d, [&d] { QMetaObject::invokeMethod(&d, "cancel"); });
            return d.exec();
        });
        QObject lent;
        bool lentToTheJob = false;
        ProgressForm form(QStringLiteral("Reading..."));
        const bool done = runJob(
            form,
            [&] {
                lentToTheJob = lent.thread() == QThread::currentThread();
                c.job(form);
            },
            &lent);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(boxes.shown.size(), c.errorBoxes);
        EXPECT_TRUE(lentToTheJob);
        EXPECT_EQ(lent.thread(), QThread::currentThread());
    }
}

}  // namespace
