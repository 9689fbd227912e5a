// Phone-supplied item lines of the media and file services, and the folder
// entries a listing takes from them.
#include "android/medialines.h"
#include "core/FileItem.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(','));
        medialines::parsePhoto(fields);
        medialines::parseMusicTrack(fields);
        const medialines::FileEntry entry = medialines::parseFileEntry(fields, line.startsWith(QLatin1Char('d')));
        medialines::isPlainName(entry.path);
        // Whatever path the phone names, an entry taken for a folder's lies
        // one level below it.
        const QString folder = QStringLiteral("/sdcard");
        const QString taken = entryPath(folder, entry.path.section(QLatin1Char('/'), -1));
        if (!taken.isEmpty() && (!taken.startsWith(folder + QLatin1Char('/')) || QDir::cleanPath(taken) != taken ||
                                 taken.mid(folder.size() + 1).contains(QLatin1Char('/'))))
            std::abort();
    }
    return 0;
}
