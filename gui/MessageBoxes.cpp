#include "MessageBoxes.h"

#include "BuildConfig.h"
#include "gui/AppStyle.h"
#include "gui/ErrorReport.h"
#include "gui/WinMovable.h"

#include <QCoreApplication>
#include <QObject>

namespace {

MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler handler;
    return handler;
}

int runRealBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QObject::tr(buildconfig::productName), text, QMessageBox::NoButton, nullptr);
    WinMovable movable(&box);
    box.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    box.setStyleSheet(appStyleSheet());
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        if (buttons.testFlag(b))
            box.addButton(b);
    return box.exec();
}

}  // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

int showMessageBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    if (const MessageBoxHandler& h = handlerSlot())
        return h(icon, text, buttons);
    return runRealBox(icon, text, buttons);
}

QString errorBoxText(const QString& message) {
    // Concatenated, not arg(): a message holding "%1" must arrive unchanged.
    return QStringLiteral("An Error Occurred. <br/><br/>") + message +
           QStringLiteral("<br/><br/> Or you can contact ") + QString::fromUtf8(buildconfig::supportAddress) +
           QStringLiteral(" for help.");
}

void showErrorBox(const QString& message) {
    showMessageBox(QMessageBox::Critical, errorBoxText(message), QMessageBox::Ok);
    sendErrorReport(message);
}

void showInfoBox(const QString& message) {
    showMessageBox(QMessageBox::Information, message, QMessageBox::Ok);
}

void showWarningBox(const QString& message) {
    showMessageBox(QMessageBox::Warning, message, QMessageBox::Ok);
}

bool askQuestion(const QString& message) {
    return showMessageBox(QMessageBox::Question, message, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void showNote(const QString& message, QWidget* parent) {
    if (const MessageBoxHandler& h = handlerSlot()) {
        h(QMessageBox::Information, message, QMessageBox::Ok);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QObject::tr(buildconfig::productName), message,
                                QMessageBox::Ok, parent);
    (new WinMovable(box))->setParent(box);
    // Before the flags: a message box's modality sets its window flags anew.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    box->setStyleSheet(appStyleSheet());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()).toHtmlEscaped(); }
