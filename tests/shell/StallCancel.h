#pragma once
// Runs a worker under runUnderDialog, as the pages do, against a stalled
// peer: once stalled() is true and a GUI timer has ticked a few more times,
// the test presses Cancel. That the dialog can be cancelled at all shows the
// event loop turned during the stall; that runUnderDialog returns (the
// worker has then ended) while the peer still stalls shows that Cancel
// reached the worker's wait. Message boxes are answered and recorded.
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>

namespace stallcancel {

struct Outcome {
    bool done = false;          // runUnderDialog's answer
    int ticksWhileStalled = 0;  // GUI timer ticks between the stall and Cancel
    bool cancelPressed = false;
    QStringList boxes;
};

inline Outcome cancelWhenStalled(ProgressForm& form, QThread& worker, const std::function<bool()>& stalled) {
    Outcome out;
    const MessageBoxHandler previous =
        setMessageBoxHandler([&out](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            out.boxes << text;
            return int(QMessageBox::Ok);
        });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (out.cancelPressed || !stalled() || ++out.ticksWhileStalled < 5)
            return;
        out.cancelPressed = true;
        QMetaObject::invokeMethod(&form, "cancel");
    });
    ticker.start(5);
    out.done = runUnderDialog(form, worker);
    setMessageBoxHandler(previous);
    return out;
}

}  // namespace stallcancel
