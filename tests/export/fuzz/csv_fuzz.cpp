// libFuzzer entry over the contact CSV import: records, column lookup and
// contact building, on any bytes (invalid UTF-8 and quoting included).
#include "export/CSVImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSVImport reader;
    reader.read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)reader.count();
    while (reader.hasNext())
        (void)reader.next();
    reader.close();
    return 0;
}
