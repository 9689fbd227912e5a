#include "RunWorker.h"

#include "shell/base/Prompts.h"

bool runWorker(ProgressForm& form, QThread& worker) { return runUnderDialog(form, worker); }
