#pragma once
// The one way the pages and their printers run a modal dialog or ask for a
// file or folder, so that tests can answer them as setMessageBoxHandler
// answers boxes: no modal loop blocks a headless run. GUI thread only.
#include <QDialog>
#include <QString>

#include <functional>

// Runs dialog.exec(), or the installed handler in its place; returns the
// dialog's result code. The handler receives the built dialog (a
// DataSourceSelForm, LocalDbSelForm, QPrintPreviewDialog, ProgressForm, ...)
// and may drive it as a user would, or run its exec() itself.
int execDialog(QDialog& dialog);
// How many dialogs execDialog is running now, each counted until its exec
// returns: a dialog already closed whose loop still delivers events counts too.
int dialogsRunning();
using DialogHandler = std::function<int(QDialog& dialog)>;
class ProgressForm;
class QObject;
class QThread;
// Starts worker with inherited priority, runs its ProgressForm through
// execDialog, then waits for the worker's end in a local event loop: the
// window keeps painting and timers fire, user input waits, and a wait that
// lasts shows the dialog again, modal, with Cancel disabled and saying what
// it waits for (ProgressForm::showWhileWorkerEnds); it counts in
// dialogsRunning meanwhile. True when the dialog returned 1 and was not
// cancelled. The worker object must outlive the call, which it does when it
// is the caller's local.
bool runUnderDialog(ProgressForm& form, QThread& worker);
// Runs work on a thread of its own that nobody waits for: for a wait that no
// Cancel can break (a device's lockdown exchange), so the caller goes on at
// once and the thread ends when the device answers or the wait's own limit
// passes. Then done runs on context's thread, unless context is gone by
// then. work must own or share all it touches and never touch widgets.
void runDetached(std::function<void()> work, QObject* context, std::function<void()> done);
// Installs handler and returns the previous one; empty restores exec().
DialogHandler setDialogHandler(DialogHandler handler);

// A file or folder question as the platform dialog would ask it.
struct FileRequest {
    enum Kind { OpenFile, SaveFile, Folder };
    Kind kind = OpenFile;
    QString caption;
    QString dir;     // start folder or proposed path
    QString filter;  // ";;"-separated name filters; empty for folders
};
// The answer: an empty path means cancelled. selectedFilter is one of the
// request's filters (empty for folders).
struct FileAnswer {
    QString path;
    QString selectedFilter;
};
using FileDialogHandler = std::function<FileAnswer(const FileRequest& request)>;
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

// The platform's open, save and folder dialogs behind the handler.
// selectedFilter may be null; when given it receives the chosen filter.
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr);
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter = nullptr);
QString askExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
