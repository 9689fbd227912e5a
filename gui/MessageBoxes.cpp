/*
 * Builds and runs every message box through showMessageBox, which a test handler held in a
 * function-local static can replace. Boxes get rich text from BoxText::html(), the product name as
 * title, the application style sheet and a frameless window, and a WinMovable while they run. The
 * error box wraps the message in a support sentence and posts an error report once the user has
 * closed it. showNote is the only box here that does not block its caller.
 */
#include "MessageBoxes.h"

#include "BuildConfig.h"
#include "gui/AppStyle.h"
#include "gui/ErrorReport.h"
#include "gui/WinMovable.h"

#include <QCoreApplication>
#include <QObject>

namespace {

MessageBoxHandler& handlerSlot() {
    // Empty until setMessageBoxHandler fills it, and empty means real boxes are run.
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, const BoxText& text,
                                            QMessageBox::StandardButtons buttons) {
    // No buttons here: they are added below in a fixed order.
    auto box = std::make_unique<QMessageBox>(icon, QObject::tr(buildconfig::productName), QString(),
                                             QMessageBox::NoButton, nullptr);
    // Always rich: an escaped plain text has no tag by which Qt would guess
    // so, and would show its entities.
    box->setTextFormat(Qt::RichText);
    box->setText(text.html());
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    box->setStyleSheet(appStyleSheet());
    // The loop fixes the order Yes, No, Ok, Cancel, whatever the flags; other standard buttons in
    // the flags are not added.
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (buttons.testFlag(b))
            box->addButton(b);
    return box;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    // Moved out before the new handler goes in, so the caller gets back exactly what was
    // installed, possibly empty.
    MessageBoxHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

int showMessageBox(QMessageBox::Icon icon, const BoxText& text, QMessageBox::StandardButtons buttons) {
    // The handler receives the same rich text the real box would show.
    if (const MessageBoxHandler& h = handlerSlot())
        return h(icon, text.html(), buttons);
    const std::unique_ptr<QMessageBox> box = makeMessageBox(icon, text, buttons);
    // Declared after box, so it is destroyed first and lives for the whole exec().
    WinMovable movable(box.get());
    return box->exec();
}

QString errorBoxText(const BoxText& message) {
    // Concatenated, not arg(): a message holding "%1" must arrive unchanged.
    return QStringLiteral("An Error Occurred. <br/><br/>") + message.html() +
           QStringLiteral("<br/><br/> Or you can contact ") + QString::fromUtf8(buildconfig::supportAddress) +
           QStringLiteral(" for help.");
}

void showErrorBox(const BoxText& message) {
    showMessageBox(QMessageBox::Critical, BoxText::rich(errorBoxText(message)), QMessageBox::Ok);
    // Runs only after showMessageBox has returned, that is once the box is closed, and reports the
    // message without the support sentence.
    sendErrorReport(message);
}

void showInfoBox(const BoxText& message) {
    showMessageBox(QMessageBox::Information, message, QMessageBox::Ok);
}

void showWarningBox(const BoxText& message) {
    showMessageBox(QMessageBox::Warning, message, QMessageBox::Ok);
}

bool askQuestion(const BoxText& message) {
    return showMessageBox(QMessageBox::Question, message, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void showNote(const BoxText& message, QWidget* parent) {
    if (const MessageBoxHandler& h = handlerSlot()) {
        // The handler's answer is dropped, as a note has no answer.
        h(QMessageBox::Information, message.html(), QMessageBox::Ok);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QObject::tr(buildconfig::productName), message.html(),
                                QMessageBox::Ok, parent);
    (new WinMovable(box))->setParent(box);
    // Before the flags: a message box's modality sets its window flags anew.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    box->setStyleSheet(appStyleSheet());
    // Closing the box deletes it and its WinMovable; nothing else keeps the pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
