// A stored device's track list ("music.txt", "ringtones.txt").
#include "ui/media/MusicTrackFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    musictrackfile::parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
