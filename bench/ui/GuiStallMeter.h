#pragma once
// The GUI thread's longest stall while a page does its work: the longest gap
// between ticks of a 1 ms timer on that thread, the end of the work counted
// as a tick (work done on the GUI thread itself shows as one long gap). On a
// loaded machine a gap also holds the time the thread waited for a processor;
// busiest() tells the thread's own processor time in its longest such run,
// which is what the page's code costs, waited() how long the longest stall
// waited for a processor, and own() the longest stall less its wait for a
// processor: the thread's own work and what it waited on besides.
#include <QElapsedTimer>
#include <QFile>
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
        lastDelayNs_ = runDelayNs();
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
    // After finish(): of the longest stall, the milliseconds the GUI thread
    // was ready to run but waited for a processor (the kernel's run delay).
    qint64 waited() const { return waitedNs_ / 1000000; }
    // After finish(): of every stall, the longest time the GUI thread did not
    // wait for a processor, in milliseconds.
    qint64 own() const { return ownNs_ / 1000000; }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    // The thread's time spent ready to run but not running; 0 when the
    // kernel does not tell it.
    static qint64 runDelayNs() {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stats.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : 0;
    }
    void tick() {
        const qint64 now = clock_.elapsed();
        const qint64 delayNs = runDelayNs();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            waitedNs_ = delayNs - lastDelayNs_;
        }
        ownNs_ = std::max(ownNs_, (now - last_) * 1000000 - (delayNs - lastDelayNs_));
        last_ = now;
        lastDelayNs_ = delayNs;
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
    qint64 lastDelayNs_ = 0;
    qint64 waitedNs_ = 0;
    qint64 ownNs_ = 0;
};
