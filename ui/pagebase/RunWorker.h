#pragma once
// How a page runs one worker thread: start it, run its progress dialog
// modally (through execDialog), then wait for the thread without a limit.
#include <QThread>

class ProgressForm;

// True when the dialog closed with success and was not cancelled.
bool runWorker(ProgressForm& form, QThread& worker);
