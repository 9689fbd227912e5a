#include "FileWriteBack.h"

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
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
