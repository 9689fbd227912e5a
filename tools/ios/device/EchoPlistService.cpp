/*
 * Parses each frame and writes it back, in binary when it arrived with the binary header, until a
 * read or write fails.
 */
#include "EchoPlistService.h"

#include "FakeServicePeer.h"

void EchoPlistService::serve(FakeServicePeer& peer) {
    for (;;) {
        QByteArray body;
        if (!peer.readFrame(body))
            return;
        const CFType message = CFType::fromPlistData(body);
        if (!peer.writeMessage(message, body.startsWith("bplist00")))
            return;
    }
}
