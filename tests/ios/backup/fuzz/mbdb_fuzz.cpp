// libFuzzer entry over the backup index reader: whatever parses must write
// back and parse again to the same records.
#include "ios/backup/mbdb.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MbdbIndex index;
    try {
        index = parseMbdb(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    QByteArray again("mbdb\x05\x00", 6);
    QBuffer out(&again);
    out.open(QIODevice::Append);
    for (const MbdbRecord& r : std::as_const(index)) {
        (void)r.isFolder();
        writeMbdbRecord(out, r);  // a parsed record is always writable
    }
    if (parseMbdb(again) != index)
        std::abort();
    return 0;
}
