#include "BackupFolderLock.h"

#include <QFile>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& path) {
    throw std::runtime_error(QStringLiteral("%1 is not a lock file of this program. Move it out of the backup folder "
                                            "and try again; the backup itself is untouched.")
                                 .arg(path)
                                 .toUtf8()
                                 .toStdString());
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::unique_ptr<BackupFolderLock> BackupFolderLock::tryLock(const QDir& folder, bool* held) {
    const QString path = folder.absoluteFilePath(QString::fromLatin1(kName));
    const QByteArray name = QFile::encodeName(path);
    if (held)
        *held = false;
    // A holder removes the file before it lets go: a lock taken on a file
    // that is no longer the one under the name locks nothing, so take it again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
                refuse(path);
            return nullptr;  // a folder that takes no writes
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            refuse(path);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (held)
                *held = errno == EWOULDBLOCK;
            ::close(fd);
            return nullptr;
        }
        if (::lstat(name.constData(), &named) == 0 && sameEntry(opened, named))
            return std::unique_ptr<BackupFolderLock>(new BackupFolderLock(path, fd));
        ::close(fd);
    }
    if (held)
        *held = true;  // holders kept taking and letting go of it
    return nullptr;
}

BackupFolderLock::~BackupFolderLock() {
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}
