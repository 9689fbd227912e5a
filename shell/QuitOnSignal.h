#pragma once
// Turns SIGTERM and SIGINT into an orderly quit: the signal handler only
// writes the signal number into a pipe, and the GUI thread, woken by the
// pipe, closes every window and leaves the event loop, so that start-up
// returns normally, the main window is destroyed and the log ends with the
// run. One instance at a time, created on the GUI thread before start-up;
// its destruction restores the default handling of both signals.
#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

    // The signal that asked to quit, 0 while none has.
    int receivedSignal() const { return received_; }

private:
    void onSignal();

    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};
