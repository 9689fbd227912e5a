#include "CancelScope.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {
thread_local CancelScope* current = nullptr;
}

CancelScope::CancelScope(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)), previous_(current) {
    current = this;
}

CancelScope::CancelScope(const std::atomic<bool>* flag)
    : CancelScope(flag ? std::function<bool()>([flag] { return flag->load(); }) : std::function<bool()>()) {}

CancelScope::~CancelScope() { current = previous_; }

bool CancelScope::requested() { return current && current->cancelled_ && current->cancelled_(); }

void CancelScope::check() {
    if (requested())
        throw -1;
}

void CancelScope::sleep(int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        check();
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return;
        QThread::msleep(std::min<qint64>(left, kSliceMs));
    }
}
