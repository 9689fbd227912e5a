/*
 * Copies local files and folders into a folder on the device over one connection started on
 * container. run first counts all files to size the progress. It then walks each source: folders
 * are created on the device if absent and their entries uploaded recursively, and files are copied
 * in blocks of kBlock bytes. A cancel or error stops the whole run, and a file interrupted midway
 * is closed and removed from the device.
 */
#include "IOSUploadAfcFilesThread.h"

#include "ios/device/AfcFile.h"
#include "ios/device/IOSDevice.h"
#include "gui/ProgressForm.h"

#include <QFile>

#include <exception>
#include <stdexcept>

namespace {

// Each read and write moves this many bytes. The buffer is grown once to this size and reused for
// every file.
constexpr int kBlock = 524288;
// The . and .. entries are excluded so the recursion never revisits a folder or climbs to its
// parent.
constexpr QDir::Filters kEntries = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

}  // namespace

IOSUploadAfcFilesThread::IOSUploadAfcFilesThread(IOSDevice* device, const QString& targetFolder,
                                                 const QString& container, const QList<QFileInfo>& sources,
                                                 ProgressForm* form, QObject* parent)
    : QThread(parent),
      device(device),
      targetFolder(targetFolder),
      container(container),
      sources(sources),
      form(form),
      connection(device->device) {}

// Counts the files under source recursively. An entry that is neither a file nor a folder counts
// as 0, and uploadItem skips such entries as well.
int IOSUploadAfcFilesThread::countFiles(const QFileInfo& source) {
    if (source.isFile())
        return 1;
    if (!source.isDir())
        return 0;
    int n = 0;
    for (const QFileInfo& entry : QDir(source.absoluteFilePath()).entryInfoList(kEntries, QDir::NoSort))
        n += countFiles(entry);
    return n;
}

void IOSUploadAfcFilesThread::checkCancelled() const {
    if (form->cancelled())
        throw -1;
}

void IOSUploadAfcFilesThread::run() {
    try {
        // Both counters are reset so that each run counts afresh.
        total = 0;
        done = 0;
        for (const QFileInfo& s : std::as_const(sources))
            total += countFiles(s);
        connection.start(container);
        for (const QFileInfo& s : std::as_const(sources))
            uploadItem(targetFolder, s);
        reportSuccess(form, tr("IDS_SUC_UPLOAD_%1_FILES_TO_IOS").arg(done));
    } catch (int) {
    } catch (const std::exception& e) {
        reportError(form, e);
    }
}

void IOSUploadAfcFilesThread::uploadItem(const QString& deviceFolder, const QFileInfo& source) {
    // For example, deviceFolder "/Books" and source "a.pdf" give "/Books/a.pdf"; a trailing slash
    // is not doubled.
    const QString devicePath =
        (deviceFolder.endsWith(QLatin1Char('/')) ? deviceFolder : deviceFolder + QLatin1Char('/')) + source.fileName();
    if (source.isFile()) {
        uploadFile(devicePath, source);
    } else if (source.isDir()) {
        // An existing device path is reused, and a directory is created only when stat finds
        // nothing there.
        if (!connection.stat(devicePath).exists() && !connection.makeDir(devicePath))
            fail(QStringLiteral("create directory %1 error.").arg(devicePath));
        for (const QFileInfo& entry : QDir(source.absoluteFilePath()).entryInfoList(kEntries, QDir::NoSort))
            uploadItem(devicePath, entry);
    }
}

void IOSUploadAfcFilesThread::uploadFile(const QString& devicePath, const QFileInfo& source) {
    checkCancelled();
    // done counts a file when it starts, so the progress shows the number of the file in progress.
    ++done;
    reportProgress(form, QString(), int(double(done) / double(total) * 100),
                   QStringLiteral("Files:%1 / %2").arg(done).arg(total));
    QFile in(source.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("open %1 failed. %2").arg(source.absoluteFilePath(), in.errorString()));
    AfcFile out;
    if (!connection.openForWrite(devicePath, out))
        fail(QStringLiteral("cant write device file %1.").arg(devicePath));
    // From here on a file that does not arrive whole is taken off the device.
    try {
        // Sizes are shown in whole KiB, so a 1536-byte file shows as 1KB.
        const qint64 sizeKb = source.size() / 1024;
        qint64 sent = 0;
        if (buffer.size() < kBlock)
            buffer.resize(kBlock);
        while (!in.atEnd()) {
            checkCancelled();
            const qint64 n = in.read(buffer.data(), kBlock);
            if (n < 0)
                fail(QStringLiteral("read %1 failed. %2").arg(source.absoluteFilePath(), in.errorString()));
            // A zero-length read ends the loop even if atEnd has not yet reported the end.
            if (n == 0)
                break;
            sent += n;
            reportProgress(form, tr("IDS_UPLOADING_FILE_%1").arg(source.fileName()), -1,
                           QStringLiteral("%L1KB / %L2KB").arg(sent / 1024).arg(sizeKb));
            // A short write counts as a failure, just like a failed one.
            if (out.write(buffer.constData(), int(n)) != int(n))
                fail(QStringLiteral("write device file %1 error.").arg(devicePath));
        }
    } catch (...) {
        // Any failure or cancel, including the thrown -1, closes and removes the partial device
        // file. The rethrow then lets run report the failure or end silently.
        out.close();
        connection.remove(devicePath);
        throw;
    }
}
