#pragma once
// How a page runs one worker thread: runUnderDialog of Prompts.h (start it,
// run its progress dialog, wait for its end without blocking the event loop).
#include <QThread>

class ProgressForm;

// True when the dialog closed with success and was not cancelled.
bool runWorker(ProgressForm& form, QThread& worker);
