#include "IOSLoadFileRelayThread.h"

#include "ios/device/IOSDevice.h"
#include "ios/device/ServiceConnection.h"
#include "ios/device/mobiledevice_file_relay.h"
#include "ios/device/mobiledevice_socket.h"
#include "shell/base/ProgressForm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

QString secondsNow() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

void checkCancelled(ProgressForm* form) {
    if (form && form->cancelled())
        throw -1;
}

// The entry's path below the target folder: "./" and the characters
// : * ? " < > | removed; empty for an absolute path or one with "..".
QString entryPath(const QString& raw) {
    static const QRegularExpression leadingDot(QStringLiteral("^\\./"));
    static const QRegularExpression forbidden(QStringLiteral("[\\:*?\"<>|]"));
    if (raw.startsWith(QLatin1Char('/')))
        return {};
    QString path = raw;
    path.remove(leadingDot).remove(forbidden);
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

using ArchiveReader = std::unique_ptr<struct archive, int (*)(struct archive*)>;

}  // namespace

IOSLoadFileRelayThread::IOSLoadFileRelayThread(IOSDevice* device, ProgressForm* form, QObject* parent)
    : QThread(parent), device_(device), form_(form) {}

IOSLoadFileRelayThread::~IOSLoadFileRelayThread() = default;

void IOSLoadFileRelayThread::run() {
    reportProgress(form_, tr("IDS_LOADING_IOS_DATABASES"), 0, QString());
    QByteArray buffer(kBlockSize, Qt::Uninitialized);
    const QDir cache = device_->cacheDir();
    const QString archivePath = cache.absoluteFilePath(QStringLiteral("file-relay.cpio"));
    const QString tree = cache.absoluteFilePath(QStringLiteral("file-relay"));
    const QString fresh = tree + secondsNow() + QStringLiteral(".tmp");
    try {
        {
            std::unique_ptr<ServiceConnection> connection = mobiledevice_file_relay_start(device_->device);
            struct Closer {
                ServiceConnection& c;
                ~Closer() { mobiledevice_close_socket(c); }
            } closer{*connection};
            mobiledevice_file_relay_request(*connection, {QStringLiteral("UserDatabases")});
            receive(*connection, archivePath, buffer.data());
        }
        QDir(fresh).removeRecursively();
        unpack(archivePath, fresh, buffer.data());

        // Swap the new tree in; the old one goes only once the new one is in place.
        QString old;
        if (QFileInfo::exists(tree)) {
            old = tree + secondsNow() + QStringLiteral(".old");
            QDir(old).removeRecursively();
            if (!QFile::rename(tree, old))
                fail(QStringLiteral("can not replace %1.").arg(tree));
        }
        if (!QFile::rename(fresh, tree)) {
            if (!old.isEmpty())
                QFile::rename(old, tree);
            fail(QStringLiteral("can not replace %1.").arg(tree));
        }
        if (!old.isEmpty())
            QDir(old).removeRecursively();
        QFile::remove(archivePath);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        QDir(fresh).removeRecursively();
        // Names in the text come from the device; the box shows rich text.
        reportError(form_, QString::fromUtf8(e.what()).toHtmlEscaped());
        return;
    } catch (int) {
        QDir(fresh).removeRecursively();
        return;
    }
    reportSuccess(form_, QString());
}

void IOSLoadFileRelayThread::receive(ServiceConnection& connection, const QString& archivePath, char* buffer) {
    QFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("create %1 failed. %2").arg(archivePath, out.errorString()));
    qint64 received = 0;
    for (;;) {
        const qint64 got = mobiledevice_recv(connection, buffer, kBlockSize, stallTimeoutMs);
        if (got > 0) {
            checkCancelled(form_);
            received += got;
            reportProgress(form_, QString(), 99, QStringLiteral("Received:%L1KB").arg(received >> 10));
            if (out.write(buffer, got) != got)
                fail(QStringLiteral("write %1 failed. %2").arg(archivePath, out.errorString()));
        }
        if (got < kBlockSize) {
            // A short block: the device closed the connection (it reads as
            // ready with nothing to read) or went silent for the whole wait.
            const int ready = mobiledevice_socket_wait(connection, 1, true);
            if (ready == 0)
                fail(QStringLiteral("the device stopped sending after %L1KB.").arg(received >> 10));
            if (ready < 0 || got <= 0)
                break;
        }
    }
    if (!out.flush())
        fail(QStringLiteral("write %1 failed. %2").arg(archivePath, out.errorString()));
    out.close();
}

void IOSLoadFileRelayThread::unpack(const QString& archivePath, const QString& target, char* buffer) {
    if (!QDir().mkpath(target))
        fail(QStringLiteral("create %1 error.").arg(target));
    ArchiveReader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    const int opened = archive_read_open_filename(reader.get(), archivePath.toUtf8().constData(), kBlockSize);
    if (opened != ARCHIVE_OK)
        fail(QStringLiteral("open %1(%2) error.").arg(archivePath).arg(opened));
    const QDir root(target);
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN)
            fail(QStringLiteral("read %1 error. %2").arg(archivePath, QString::fromUtf8(archive_error_string(reader.get()))));
        checkCancelled(form_);
        const QString raw = QString::fromUtf8(archive_entry_pathname(entry));
        const QString path = entryPath(raw);
        reportProgress(form_, QStringLiteral("Extracting %1").arg(QFileInfo(path).fileName()), -1, QString());
        const unsigned type = archive_entry_filetype(entry) & AE_IFMT;
        if (path.isEmpty() || (type != AE_IFDIR && type != AE_IFREG)) {
            if (!raw.isEmpty() && raw != QLatin1String(".") && raw != QLatin1String("./"))
                qWarning("file relay: entry skipped: %s", qUtf8Printable(raw));
            continue;
        }
        // The tree is new and nothing here makes links, so no path below
        // target leads out of it.
        const QString absolute = root.absoluteFilePath(path);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(absolute))
                fail(QStringLiteral("create %1 error.").arg(absolute));
            continue;
        }
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("create %1 error. %2").arg(absolute, file.errorString()));
        const qint64 size = archive_entry_size(entry);
        qint64 written = 0;
        for (;;) {
            checkCancelled(form_);
            reportProgress(form_, QString(), -1,
                           QStringLiteral("Extracted: %L1KB / %L2KB").arg(written / 1024).arg(size / 1024));
            const la_ssize_t n = archive_read_data(reader.get(), buffer, size_t(kBlockSize));
            if (n < 0)
                fail(QStringLiteral("read %1 error. %2")
                         .arg(archivePath, QString::fromUtf8(archive_error_string(reader.get()))));
            if (n == 0)
                break;
            if (file.write(buffer, n) != n)
                fail(QStringLiteral("write %1 error. %2").arg(absolute, file.errorString()));
            written += n;
        }
        if (written != size && archive_entry_size_is_set(entry))
            fail(QStringLiteral("read %1 error. %2 ends early.").arg(archivePath, path));
        if (!file.flush())
            fail(QStringLiteral("write %1 error. %2").arg(absolute, file.errorString()));
        file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_atime(entry)), QFileDevice::FileAccessTime);
        file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)), QFileDevice::FileModificationTime);
        file.close();
    }
}
