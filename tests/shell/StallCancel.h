#pragma once
// Runs a worker under runUnderDialog, as the pages do, against a stalled
// peer: once stalled() is true and a GUI timer has ticked a few more times,
// the test presses Cancel. That the dialog can be cancelled at all shows the
// event loop turned during the stall; that runUnderDialog returns (the
// worker has then ended) while the peer still stalls shows that Cancel
// reached the worker's wait. Message boxes are answered and recorded.
#include "TestHelpers.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace stallcancel {

struct Outcome {
    bool done = false;          // runUnderDialog's answer
    int ticksWhileStalled = 0;  // GUI timer ticks between the stall and Cancel
    bool cancelPressed = false;
    QStringList boxes;
};

// While it lives: presses dialog's Cancel once stalled() holds and a GUI
// timer has ticked five more times, counting the ticks in out.
class CancelWhenStalled {
public:
    CancelWhenStalled(QDialog& dialog, const std::function<bool()>& stalled, Outcome& out) {
        QObject::connect(&ticker_, &QTimer::timeout, [&dialog, stalled, &out] {
            if (out.cancelPressed || !stalled() || ++out.ticksWhileStalled < 5)
                return;
            out.cancelPressed = true;
            QMetaObject::invokeMethod(&dialog, "cancel");
        });
        ticker_.start(5);
    }

private:
    QTimer ticker_;
};

inline Outcome cancelWhenStalled(ProgressForm& form, QThread& worker, const std::function<bool()>& stalled) {
    Outcome out;
    const MessageBoxHandler previous =
        setMessageBoxHandler([&out](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            out.boxes << text;
            return int(QMessageBox::Ok);
        });
    {
        const CancelWhenStalled canceller(form, stalled, out);
        out.done = runUnderDialog(form, worker);
    }
    setMessageBoxHandler(previous);
    return out;
}

// The same for a page action, which runs its dialogs itself: the answer to
// each of its progress dialogs (through setDialogHandler or PromptScript).
inline int execCancellingWhenStalled(QDialog& dialog, const std::function<bool()>& stalled, Outcome& out) {
    const CancelWhenStalled canceller(dialog, stalled, out);
    return dialog.exec();
}

// After a page action that returned: Cancel was pressed once the stall had
// lasted five GUI ticks, and clientLeft() comes true within patience (the
// worker dropped its connection instead of waiting for the peer).
inline void expectPageCancelledDuringStall(const Outcome& out, const std::function<bool()>& clientLeft) {
    EXPECT_TRUE(out.cancelPressed);
    EXPECT_GE(out.ticksWhileStalled, 5);
    EXPECT_TRUE(testutil::waitUntil(clientLeft));
}

}  // namespace stallcancel
