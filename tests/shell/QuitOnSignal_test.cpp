// SIGTERM and SIGINT close every window, also one that refuses to close, and
// leave the event loop; the whole program is tried by scripts/smoke.sh.
#include "shell/QuitOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// A dialog whose work cannot be cancelled: it ignores every request to close.
class StubbornDialog : public QDialog {
public:
    void reject() override {}
};

class QuitSignals : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignals, CloseEveryWindowAndLeaveTheLoop) {
    QuitOnSignal quit;
    QWidget window;
    window.show();
    StubbornDialog dialog;
    int dialogResult = -1;
    // The signal arrives while the dialog's own loop runs, as during a long
    // operation; the event loop around it ends as well.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { std::raise(GetParam()); });
        dialogResult = dialog.exec();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(dialogResult, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quit.receivedSignal(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

}  // namespace
