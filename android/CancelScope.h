#pragma once
// The cancel test that blocking waits of the Android link honour. A job's
// thread names its cancel test (its progress dialog's cancelled flag) for the
// length of a scope; every protocol read, write, connection wait and adb run
// on that thread then waits in short slices and throws the integer -1 as soon
// as the test says so, so a stalled phone or adb never holds Cancel for long.
//
// Per thread: scopes nest (the inner one wins until it ends); a thread
// without a scope is never cancelled. The test is called on the scope's
// thread and must be cheap and thread-safe (an atomic read).
#include <atomic>
#include <functional>

class CancelScope {
public:
    explicit CancelScope(std::function<bool()> cancelled);
    // A flag instead of a test; null: nothing cancels inside this scope.
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

    // True when the calling thread's current test says cancelled.
    static bool requested();
    // Throws the integer -1 when requested().
    static void check();
    // Sleeps ms milliseconds in slices; throws the integer -1 on a cancel.
    static void sleep(int ms);
    // The slice in which blocking waits look at the test, in milliseconds.
    static constexpr int kSliceMs = 100;

private:
    std::function<bool()> cancelled_;
    CancelScope* previous_;
};
