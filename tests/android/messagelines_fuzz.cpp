// Phone-supplied lines of the messages service: message lines and part headers.
#include "android/messagelines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        messagelines::parseSms(line.split(QLatin1Char(',')));
        messagelines::parsePartHeader(line);
    }
    return 0;
}
