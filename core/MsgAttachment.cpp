#include "MsgAttachment.h"

#include "FileUtils.h"
#include "ThumbnailImage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QString messageCacheRoot() { return appDataDir().filePath(QStringLiteral("message_cache")); }

QString messageCacheOf(const QString& path) {
    const QString root = appDataDir().absolutePath() + QLatin1Char('/');
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = !path.isEmpty() && clean.startsWith(root) ? clean.mid(root.size()).split(QLatin1Char('/'))
                                                                        : QStringList();
    const QString owner = parts.size() >= 2 ? parts[0] + QLatin1Char('/') + parts[1] : QStringLiteral("other");
    return messageCacheRoot() + QLatin1Char('/') + owner;
}

QString messagePictureDir(const QString& path) {
    const QString dir = messageCacheOf(path);
    makePrivateDir(messageCacheRoot());
    makePrivateDir(dir);
    return dir;
}

QString attachmentThumbnail(const _MsgAttachment& attachment) {
    // Thumbnails show personal pictures: they live in a folder of this user
    // only, never in the shared temporary folder. The name covers size and
    // modification time, so a changed file gets a new thumbnail.
    const QString dir = messagePictureDir(attachment.localPath);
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
