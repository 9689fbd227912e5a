#pragma once
// Drag filter for frameless windows: a left-button press on the window's own
// background (not taken by a child) followed by moves drags the window.
// Held by value inside the window it serves (or beside a message box) and
// destroyed with it. GUI thread only.
#include <QObject>
#include <QPoint>

class QWidget;

class WinMovable : public QObject {
    Q_OBJECT
public:
    // Installs itself as an event filter on window (not owned).
    explicit WinMovable(QWidget* window);
    ~WinMovable() override;

    WinMovable(const WinMovable&) = delete;
    WinMovable& operator=(const WinMovable&) = delete;

protected:
    // Never consumes an event: buttons, lists and labels keep working.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QPoint pressPos_;
    bool dragging_ = false;
};
