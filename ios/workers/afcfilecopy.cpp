#include "afcfilecopy.h"

#include "ios/device/AfcConnection.h"
#include "ios/device/AfcFile.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace {

constexpr int kBlock = 524288;

}  // namespace

bool downloadAfcFile(AfcConnection& connection, const QString& devicePath, const QString& localPath) {
    const AfcFileInfo info = connection.stat(devicePath);
    AfcFile in;
    if (!info.isFile() || !connection.openForRead(devicePath, in))
        return false;
    // Written aside and renamed into place only when whole.
    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("create %1 error. %2").arg(localPath, out.errorString()).toStdString());
    QByteArray buffer(kBlock, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const int n = in.read(buffer.data(), kBlock);
        if (n < 0)
            throw std::runtime_error(QStringLiteral("read device file %1 failed.").arg(devicePath).toStdString());
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            throw std::runtime_error(
                QStringLiteral("write file %1 failed. %2").arg(localPath, out.errorString()).toStdString());
        copied += n;
    }
    if (copied < info.size)
        throw std::runtime_error(QStringLiteral("device file %1 ended early.").arg(devicePath).toStdString());
    if (!out.commit())
        throw std::runtime_error(
            QStringLiteral("write file %1 failed. %2").arg(localPath, out.errorString()).toStdString());
    return true;
}

bool downloadAfcSqliteDb(AfcConnection& connection, const QString& devicePath, const QString& localPath) {
    for (const char* suffix : {"-shm", "-wal"}) {
        const QString stale = localPath + QLatin1String(suffix);
        if (QFile::exists(stale) && !QFile::remove(stale))
            throw std::runtime_error(QStringLiteral("can not remove %1.").arg(stale).toStdString());
    }
    if (!downloadAfcFile(connection, devicePath, localPath))
        return false;
    for (const char* suffix : {"-shm", "-wal"}) {
        const QString companion = devicePath + QLatin1String(suffix);
        if (connection.stat(companion).isFile() &&
            !downloadAfcFile(connection, companion, localPath + QLatin1String(suffix)))
            return false;
    }
    return true;
}
