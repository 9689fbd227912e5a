#pragma once
// The GUI thread's longest stall while a page does its work: the longest gap
// between ticks of a 1 ms timer on that thread, the end of the work counted
// as a tick (work done on the GUI thread itself shows as one long gap).
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class GuiStallMeter {
public:
    GuiStallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start();
    }
    // Ends the measurement; the longest stall in milliseconds.
    qint64 finish() {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
