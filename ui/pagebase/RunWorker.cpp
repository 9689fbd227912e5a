#include "RunWorker.h"

#include "gui/ProgressForm.h"
#include "gui/Prompts.h"

bool runWorker(ProgressForm& form, QThread& worker) {
    worker.start(QThread::InheritPriority);
    const int result = execDialog(form);
    worker.wait();
    return result == 1 && !form.cancelled();
}
