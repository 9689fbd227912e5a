/*
 * Unpacks a file relay archive into a folder with libarchive. Each regular file is streamed in
 * blocks of the caller's buffer, and a running byte total is checked against a cap before every
 * write. fileRelayEntryPath turns each raw entry name into a relative path, or empty to skip it.
 * Errors leave through fail as std::runtime_error, and a cancel leaves as the integer -1, which is
 * checked at each header and each block.
 */
#include "FileRelayArchive.h"

#include "gui/ProgressForm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

void checkCancelled(ProgressForm* form) {
    if (form && form->cancelled())
        throw -1;
}

using ArchiveReader = std::unique_ptr<struct archive, int (*)(struct archive*)>;

}  // namespace

QString fileRelayEntryPath(const QString& raw) {
    static const QRegularExpression leadingDot(QStringLiteral("^\\./"));
    static const QRegularExpression forbidden(QStringLiteral("[\\:*?\"<>|]"));
    // Absolute names are refused before any character is removed, so dropping characters can never
    // turn one into a relative path.
    if (raw.startsWith(QLatin1Char('/')))
        return {};
    QString path = raw;
    // Characters are dropped before the split, so a part made only of them becomes empty and
    // SkipEmptyParts removes it. For example "./a//./b" gives "a/b", and "./a/../b" gives empty.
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

void unpackFileRelayArchive(const QString& archivePath, const QString& target, char* buffer, qint64 bufferSize,
                            qint64 maxBytes, ProgressForm* form) {
    if (!QDir().mkpath(target))
        fail(QStringLiteral("create %1 error.").arg(target));
    ArchiveReader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    // bufferSize is also the block size libarchive reads the file in.
    const int opened = archive_read_open_filename(reader.get(), archivePath.toUtf8().constData(), bufferSize);
    if (opened != ARCHIVE_OK)
        fail(QStringLiteral("open %1(%2) error.").arg(archivePath).arg(opened));
    const QDir root(target);
    qint64 total = 0;  // bytes of every file written so far
    int entries = 0;
    // The message shows maxBytes in whole MiB, clamped at zero: 5,242,880 shows 5, and a negative
    // cap shows 0.
    const auto tooBig = [&] {
        fail(QStringLiteral("the archive unpacks to more than %L1MB, the free space of %2.")
                 .arg(std::max<qint64>(0, maxBytes) >> 20)
                 .arg(target));
    };
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN still yields a usable header, so that entry is unpacked, not failed.
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN)
            fail(QStringLiteral("read %1 error. %2").arg(archivePath, QString::fromUtf8(archive_error_string(reader.get()))));
        checkCancelled(form);
        // Skipped entries count toward the limit too, so a flood of links or devices still stops
        // here.
        if (++entries > kMaxFileRelayEntries)
            fail(QStringLiteral("the archive holds more than %L1 entries.").arg(kMaxFileRelayEntries));
        const QString raw = QString::fromUtf8(archive_entry_pathname(entry));
        const QString path = fileRelayEntryPath(raw);
        reportProgress(form, QStringLiteral("Extracting %1").arg(QFileInfo(path).fileName()), -1, QString());
        const unsigned type = archive_entry_filetype(entry) & AE_IFMT;
        if (path.isEmpty() || (type != AE_IFDIR && type != AE_IFREG)) {
            // The archive's own root entry is skipped without a warning.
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
        // This result is unchecked; a missing parent makes the open below fail instead.
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("create %1 error. %2").arg(absolute, file.errorString()));
        const qint64 size = archive_entry_size(entry);
        // Written as a subtraction so it cannot overflow while total stays at or below maxBytes.
        // With maxBytes 100, total 90 and size 20, 20 > 10 fails before any byte is written.
        if (archive_entry_size_is_set(entry) && size > maxBytes - total)
            tooBig();
        qint64 written = 0;
        for (;;) {
            checkCancelled(form);
            reportProgress(form, QString(), -1,
                           QStringLiteral("Extracted: %L1KB / %L2KB").arg(written / 1024).arg(size / 1024));
            const la_ssize_t n = archive_read_data(reader.get(), buffer, size_t(bufferSize));
            if (n < 0)
                fail(QStringLiteral("read %1 error. %2")
                         .arg(archivePath, QString::fromUtf8(archive_error_string(reader.get()))));
            if (n == 0)
                break;
            // Checked per block, since an unset size or a lying header is only caught here.
            // Nothing past the cap reaches the file.
            if (n > maxBytes - total)  // also an entry that holds more than its size
                tooBig();
            total += n;
            if (file.write(buffer, n) != n)
                fail(QStringLiteral("write %1 error. %2").arg(absolute, file.errorString()));
            written += n;
        }
        // An entry whose data stops short of its declared size counts as a cut archive.
        if (written != size && archive_entry_size_is_set(entry))
            fail(QStringLiteral("read %1 error. %2 ends early.").arg(archivePath, path));
        if (!file.flush())
            fail(QStringLiteral("write %1 error. %2").arg(absolute, file.errorString()));
        // Times are set after the flush, so the write does not change the modification time again.
        file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_atime(entry)), QFileDevice::FileAccessTime);
        file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)), QFileDevice::FileModificationTime);
        file.close();
    }
}
