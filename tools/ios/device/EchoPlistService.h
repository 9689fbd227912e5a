#pragma once
// Answers every framed property list with the same property list, written
// again in the format it came in, until the client closes.
#include "FakeService.h"


class EchoPlistService final : public FakeService {
public:
    inline static const char kName[] = "com.quillobarte.test.echo";
    void serve(FakeServicePeer& peer) override;
};
