#include "backupfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backupfile {

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

[[noreturn]] void refuse(const QString& path, bool link, Place place) {
    QString text = (link ? QStringLiteral("%1 is a link, not a file.") : QStringLiteral("%1 is not a regular file."))
                       .arg(path);
    // What lies there is not the backup's: once it is out of the way, the backup reads again.
    if (place == Place::Backup)
        text += QStringLiteral(" Move it out of the backup folder and try again; the backup itself is untouched.");
    fail(text);
}

// A descriptor of path open for reading, of a regular file only.
int openRegularFd(const QString& path, Place place) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            refuse(path, true, place);
        fail(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(path, false, place);
    }
    // Reads of a regular file never wait; the flag only kept the open from blocking.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void openRegular(QFile& file, const QString& path) {
    const int fd = openRegularFd(path, Place::Backup);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

void checkRegularIfPresent(const QString& path, Place place) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
        return;
    ::close(openRegularFd(path, place));
}

void refuseNotAFile(const QString& path) { refuse(path, entryAt(path) == Entry::Link, Place::Backup); }

Entry entryAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::None;
    if (S_ISREG(st.st_mode))
        return Entry::File;
    if (S_ISDIR(st.st_mode))
        return Entry::Folder;
    return S_ISLNK(st.st_mode) ? Entry::Link : Entry::Special;
}

bool copyFile(const QString& source, const QString& target) {
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n == 0)
            break;
        if (n < 0 || out.write(block.constData(), n) != n) {
            out.remove();
            return false;
        }
    }
    if (!out.flush()) {
        out.remove();
        return false;
    }
    return true;
}

std::optional<Stamp> stampOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_size),
                 qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace backupfile
