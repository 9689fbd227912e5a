/*
 * Wraps a plain callable as a FakeService, so a scripted function can stand in for a whole service
 * class; serve just forwards the peer to it.
 */
#include "FakeService.h"

namespace {

class FunctionService final : public FakeService {
public:
    explicit FunctionService(std::function<void(FakeServicePeer&)> f) : f_(std::move(f)) {}
    void serve(FakeServicePeer& peer) override { f_(peer); }

private:
    std::function<void(FakeServicePeer&)> f_;
};

}  // namespace

std::unique_ptr<FakeService> FakeService::fromFunction(std::function<void(FakeServicePeer&)> serve) {
    return std::make_unique<FunctionService>(std::move(serve));
}
