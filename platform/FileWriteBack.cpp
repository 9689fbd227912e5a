#include "FileWriteBack.h"

#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

void startWriteBack(QFileDevice& file, qint64 offset, qint64 length) {
    if (!file.flush() || length <= 0)
        return;
#ifdef Q_OS_LINUX
    const int fd = file.handle();
    if (fd >= 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(offset);
#endif
}

bool syncToDisk(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#else
    return QFile::exists(path);
#endif
}
