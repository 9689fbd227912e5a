#pragma once
// Test stand-in for the message boxes: records every box the code shows and
// answers with scripted buttons, so no modal box blocks a test. Install one on
// the stack; it restores the previous handler when it goes.
#include "gui/MessageBoxes.h"

#include <QList>
#include <QString>

#include <functional>

struct ShownBox {
    QMessageBox::Icon icon;
    QString text;
    QMessageBox::StandardButtons buttons;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        previous_ = setMessageBoxHandler(
            [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
                shown.append({icon, text, buttons});
                if (onShown)
                    onShown(shown.last());
                if (!answers.isEmpty())
                    return answers.takeFirst();
                // Unscripted: Ok when offered, else Yes, else the first button.
                for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes})
                    if (buttons.testFlag(b))
                        return int(b);
                for (int bit = 0; bit < 32; ++bit)
                    if (buttons.testFlag(QMessageBox::StandardButton(1u << bit)))
                        return int(1u << bit);
                return int(QMessageBox::NoButton);
            });
    }
    ~MessageBoxRecorder() { setMessageBoxHandler(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    QList<ShownBox> shown;
    // Buttons to answer with, first box first (QMessageBox::StandardButton values).
    QList<int> answers;
    // Runs while the box "is open", before it is answered (on the GUI thread;
    // may run a nested event loop, as a real box does).
    std::function<void(const ShownBox&)> onShown;

private:
    MessageBoxHandler previous_;
};
