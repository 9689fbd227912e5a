#pragma once
// The GUI thread's longest stall while a page does its work: the longest gap
// between ticks of a 1 ms timer on that thread, the end of the work counted
// as a tick (work done on the GUI thread itself shows as one long gap). On a
// loaded machine a gap also holds the time the thread waited for a processor;
// busiest() tells the thread's own processor time in its longest such run,
// which is what the page's code costs.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

class GuiStallMeter {
public:
    GuiStallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        lastBusy_ = threadCpuMs();
        timer_.start();
    }
    // Ends the measurement; the longest stall in milliseconds.
    qint64 finish() {
        tick();
        timer_.stop();
        return longest_;
    }
    // After finish(): the most processor time the GUI thread spent between
    // two ticks, in milliseconds.
    qint64 busiest() const { return busiest_; }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    void tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        const qint64 busy = threadCpuMs();
        busiest_ = std::max(busiest_, busy - lastBusy_);
        lastBusy_ = busy;
    }

    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 lastBusy_ = 0;
    qint64 busiest_ = 0;
};
