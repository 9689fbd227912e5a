#pragma once
// The one way every message box of the system is shown: frameless, draggable,
// styled and titled with the product name. GUI thread only; workers reach the
// user through ProgressForm.
#include "gui/BoxText.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

// Shows a box with the standard buttons (added in the order Yes, No, Ok,
// Cancel) and returns the QMessageBox::StandardButton that closed it. The box
// shows text.html() as rich text.
int showMessageBox(QMessageBox::Icon icon, const BoxText& text, QMessageBox::StandardButtons buttons);
// The box showMessageBox runs, built but not shown (tests grab it).
std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, const BoxText& text,
                                            QMessageBox::StandardButtons buttons);

// Critical box inside the support sentence, then sendErrorReport(message)
// with the bare message once the user has closed it. An exception shows its
// text (BoxText).
void showErrorBox(const BoxText& message);
void showInfoBox(const BoxText& message);
void showWarningBox(const BoxText& message);
// True only when the user chose Yes; No and Escape answer false.
bool askQuestion(const BoxText& message);
// An information box that blocks nothing: shown over parent and left to the
// user to close (it then deletes itself); the caller goes on at once. A
// message box handler sees it like any other box, and its answer is ignored.
void showNote(const BoxText& message, QWidget* parent);

// The text of the error box for message (rich text).
QString errorBoxText(const BoxText& message);

// What showMessageBox does instead of running a real box: tests record the
// text (the rich text the box would show) and answer with a scripted button so
// that no modal box blocks them.
using MessageBoxHandler =
    std::function<int(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
// Installs handler and returns the previous one; an empty handler restores the
// real box. The handler runs on the GUI thread and may run a nested event loop.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
