// Phone-supplied item lines of the media and file services.
#include "android/medialines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(','));
        medialines::parsePhoto(fields);
        medialines::parseMusicTrack(fields);
        const medialines::FileEntry entry = medialines::parseFileEntry(fields, line.startsWith(QLatin1Char('d')));
        medialines::isPlainName(entry.path);
    }
    return 0;
}
