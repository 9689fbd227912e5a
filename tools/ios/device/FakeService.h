#pragma once
// One simulated device service. The fake backend makes a new instance for
// every start of the service it is registered under and runs serve() on a
// thread of its own with the device end of a socketpair; the connection is
// closed when serve returns. A service speaks the real wire format of the
// service it stands for.
#include <functional>
#include <memory>

class FakeServicePeer;

class FakeService {
public:
    virtual ~FakeService() = default;
    virtual void serve(FakeServicePeer& peer) = 0;

    // A service made of one function (scripted peers in tests).
    static std::unique_ptr<FakeService> fromFunction(std::function<void(FakeServicePeer&)> serve);
};
