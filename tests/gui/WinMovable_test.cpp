/*
 * Sends synthetic mouse events straight to a frameless dialog and checks that WinMovable moves it
 * only while the left button is held. Each test gets a fresh window at (100,100), so every
 * expected position is that origin plus the mouse delta.
 */
#include "gui/WinMovable.h"

#include "TestHelpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void send(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // Both positions come from the same point, so the test holds whether WinMovable reads the
    // local or the global one.
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

class WinMovableTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        window.resize(200, 100);
        window.move(100, 100);
        window.show();
    }
    QWidget window;
    // Declared after window, so it is built after that widget and destroyed before it.
    WinMovable movable{&window};
};

TEST_F(WinMovableTest, LeftDragMovesTheWindowByTheMouseDelta) {
    send(window, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(window, QEvent::MouseMove, {30, 15}, Qt::NoButton, Qt::LeftButton);
    // The press is at (10,10) and the move at (30,15), a delta of (20,5), so the window goes from
    // (100,100) to (120,105).
    EXPECT_EQ(window.pos(), QPoint(120, 105));
    send(window, QEvent::MouseButtonRelease, {30, 15}, Qt::LeftButton, Qt::NoButton);
    // After the release, a move with no button held leaves the window where the drag put it.
    send(window, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(120, 105));
}

TEST_F(WinMovableTest, RightDragDoesNotMove) {
    send(window, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    send(window, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

TEST_F(WinMovableTest, MoveWithoutPressDoesNotMove) {
    send(window, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

}  // namespace
