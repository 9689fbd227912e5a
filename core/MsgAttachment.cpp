#include "MsgAttachment.h"

#include "FileUtils.h"
#include "ThumbnailImage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr int kThumbnailSide = 120;

void makePrivateDir(const QString& path) {
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

bool isVCardMimeType(const QString& mime) {
    return mime.compare(QLatin1String("text/x-vCard"), Qt::CaseInsensitive) == 0 ||
           mime.compare(QLatin1String("text/vcard"), Qt::CaseInsensitive) == 0;
}

QString messagePictureDir() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString dir = cache.isEmpty() ? appDataDir().filePath(QStringLiteral("thumbnails"))
                                        : cache + QStringLiteral("/QuilloBarte/thumbnails");
    makePrivateDir(QFileInfo(dir).path());
    makePrivateDir(dir);
    return dir;
}

QString attachmentThumbnail(const _MsgAttachment& attachment) {
    // Thumbnails show personal pictures: they live in a folder of this user
    // only, never in the shared temporary folder. The name covers size and
    // modification time, so a changed file gets a new thumbnail.
    const QString dir = messagePictureDir();
    const QFileInfo source(attachment.localPath);
    const QString key = QStringLiteral("%1\n%2\n%3")
                            .arg(attachment.localPath)
                            .arg(source.size())
                            .arg(source.lastModified().toMSecsSinceEpoch());
    const QString path = dir + QLatin1Char('/') + md5Hex(key) + QStringLiteral(".thumb");
    if (QFileInfo(path).isFile())
        return path;

    const QSize box(kThumbnailSide, kThumbnailSide);
    const char* format = "JPEG";
    QImage image = readThumbnailImage(attachment.localPath, format, box);
    if (image.isNull()) {
        format = "PNG";
        image = readThumbnailImage(attachment.localPath, format, box);
        if (image.isNull())
            return path;
    }

    // Written aside and renamed, so a reader on another thread never finds half a file.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && image.save(&out, format))
        out.commit();
    return path;
}
