// The file relay archive unpacked from any bytes: it may fail, but whatever it
// writes stays inside the target folder and nothing it writes is a link.
#include "ios/workers/FileRelayArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QByteArray buffer(64 * 1024, '\0');
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("file-relay.cpio"));
    const QString target = dir.filePath(QStringLiteral("file-relay"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        // A small cap: a few bytes may unpack to gigabytes.
        unpackFileRelayArchive(archive, target, buffer.data(), buffer.size(), qint64(16) << 20, nullptr);
    } catch (const std::exception&) {
    }
    const QString root = QFileInfo(target).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            std::abort();
        if (entry.absoluteFilePath() != archive && entry.absoluteFilePath() != target &&
            !entry.canonicalFilePath().startsWith(root))
            std::abort();
    }
    return 0;
}
