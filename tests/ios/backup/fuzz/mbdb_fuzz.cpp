// libFuzzer entry over the backup index reader: whatever parses must write
// back and parse again to the same records, and take a new file whatever
// numbers its records hold.
#include "ios/backup/mbdb.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// A file of the backup folder that new records name.
QString localFile() {
    static QTemporaryFile file;
    if (!file.isOpen() && !(file.open() && file.write("x") == 1 && file.flush()))
        std::abort();
    return file.fileName();
}

}  // namespace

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
    addFileToMbdb(index, localFile(), QStringLiteral("MediaDomain"), QStringLiteral("Library/SMS/a/b.jpg"));
    return 0;
}
