// The backup tool's output as it arrives, cut into chunks where the input
// says: the reader must never crash, keep more than its cap, or report a
// percent outside 0..100.
#include "ios/backup/workers/BackupToolOutput.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BackupToolOutput out;
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = 1 + data[pos] % 64;
        const size_t n = std::min(chunk, size - pos - 1 + 1);
        out.feed(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(n)));
        pos += n;
    }
    out.finish();
    if (out.text().size() > BackupToolOutput::kKeptBytes)
        std::abort();
    if (const auto p = out.percent(); p && (*p < 0 || *p > 100))
        std::abort();
    return 0;
}
