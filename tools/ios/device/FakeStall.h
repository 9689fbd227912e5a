#pragma once
// The stall mode of a simulated service: armed, the service reads the
// request it would answer and then sends nothing, until the client closes or
// shuts its end down, or a generous ceiling passes (so that a client that
// never gives up cannot hang a test run for ever). state() tells which.
#include <atomic>

class FakeServicePeer;

class FakeStall {
public:
    enum State { Idle, Stalling, ClientLeft, CeilingPassed };

    std::atomic<bool> armed{false};
    int ceilingMs = 120000;

    State state() const { return State(state_.load()); }
    // On the service's thread, where it would answer: stalls when armed.
    // True when it stalled (the service then ends without answering).
    bool stallIfArmed(FakeServicePeer& peer);

private:
    std::atomic<int> state_{Idle};
};
