/*
 * Downloads the phone's items into a local folder over one "backup" connection. transfer() counts
 * the files, opens the socket, walks the item tree, says "$bye:" and builds the summary. Each file
 * asks with "$dload:" and its path, expects "$file:" with a size, receives blocks through
 * blocktransfer into a QSaveFile, acknowledges with "$file:" and commits. Items whose name, path
 * or target is refused are counted by reason and skipped, while protocol and disk errors throw and
 * end the job. Every wait here is unlimited, so only a cancel ends a stalled wait.
 */
#include "AndroidDownloadFilesThread.h"

#include "android/blocktransfer.h"
#include "android/medialines.h"
#include "android/simpleprotocol.h"
#include "core/FileUtils.h"
#include "platform/FileWriteBack.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QTcpSocket>

#include <algorithm>
#include <stdexcept>

namespace {
// How much of a file goes to the disk at a time while it arrives.
constexpr qint64 kWriteBackBytes = 8 << 20;

std::runtime_error failure(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }
}  // namespace

AndroidDownloadFilesThread::AndroidDownloadFilesThread(const AndroidDevice* device, QList<_FileItem*> items,
                                                       QDir target, ProgressForm* progress, QObject* parent)
    : AndroidTransferThread(progress, parent), device_(device), items_(std::move(items)), target_(std::move(target)) {}

QString AndroidDownloadFilesThread::transfer() {
    // All counters restart at zero on each run.
    total_ = begun_ = unsafeNames_ = unsendable_ = links_ = 0;
    for (const _FileItem* item : items_)
        total_ += item->fileCount();
    socket_ = open(device_, QStringLiteral("backup"), QStringLiteral("download"));
    for (const _FileItem* item : items_)
        downloadItem(item, target_.absolutePath());
    simpleprotocol::sendCommand(socket_, QStringLiteral("$bye:"), QString(), true, -1);
    return tr("IDS_SUC_DOWNLOAD_%1_FILES").arg(begun_) +
           leftOutText({{unsafeNames_, tr("their names are not safe on this computer")},
                        {unsendable_, tr("their paths cannot be sent to the phone")},
                        {links_, tr("a link stands where they would be written")}});
}

void AndroidDownloadFilesThread::downloadItem(const _FileItem* item, const QString& folder) {
    checkCancelled();
    const QString name = item->path.section(QLatin1Char('/'), -1);
    const QString target = folder + QLatin1Char('/') + name;
    // Checks run in this order, so an item failing several counts only under the first: unsafe
    // name, then a path that cannot travel on a line, then a link at the target.
    qint64* refused = !medialines::isPlainName(name) || !isInsideFolder(folder, name) ? &unsafeNames_
                      : !simpleprotocol::isLineSafe(item->path)                          ? &unsendable_
                      : QFileInfo(target).isSymLink()                                    ? &links_
                                                                                         : nullptr;
    if (refused) {
        qWarning() << "download: refused the phone's item" << item->path << "for" << folder;
        // A refused folder counts at least once, even without listed files.
        *refused += std::max<qint64>(1, item->fileCount());
        return;
    }
    if (!item->isFolder) {
        downloadFile(item, name, target);
        return;
    }
    // An existing folder is reused and its content merged; a file standing where the folder goes
    // throws and ends the whole job.
    const QFileInfo info(target);
    if (!info.exists()) {
        if (!QDir(folder).mkdir(name))
            throw failure(QStringLiteral("Can not create folder %1.").arg(target));
    } else if (!info.isDir()) {
        throw failure(QStringLiteral("%1 is not a folder.").arg(target));
    }
    for (const _FileItem* child : item->children)
        downloadItem(child, target);
}

void AndroidDownloadFilesThread::downloadFile(const _FileItem* item, const QString& name, const QString& target) {
    // Counted before the transfer, so the percentage already includes the file under way.
    ++begun_;
    report(tr("IDS_DOWNLOADING_FILES"), percentOf(begun_, total_), tr("Files:%1/%2").arg(begun_).arg(total_));
    // Written aside: the file appears at target only when complete.
    QSaveFile file(target);
    // A folder at the target gets its own message instead of the open error.
    if (QFileInfo(target).isDir() || !file.open(QIODevice::WriteOnly))
        throw failure(QStringLiteral("create %1 error. %2").arg(target, QFileInfo(target).isDir()
                                                                             ? QStringLiteral("It is a folder.")
                                                                             : file.errorString()));
    simpleprotocol::sendCommand(socket_, QStringLiteral("$dload:"), item->path, true, -1);
    const QString header = simpleprotocol::expectCommand(socket_, QStringLiteral("$file:"), -1);
    // Skips the six characters of "$file:"; text that is not a number gives 0, and the size only
    // feeds the displayed amount.
    const qint64 size = header.mid(6).toLongLong();
    report(tr("IDS_DOWNLOADING_FILE_%1").arg(name), -1, QString());
    checkCancelled();
    buffer_.clear();  // the buffer serves one file and grows to its largest block
    qint64 handedToDisk = 0;
    blocktransfer::receiveFile(socket_, buffer_, [&](const char* data, qint64 n, qint64 received) {
        if (file.write(data, n) != n)
            throw failure(QStringLiteral("write file %1 failed. %2").arg(target, file.errorString()));
        // The disk writes while the rest arrives, instead of all of a big
        // file in the commit's sync at the end.
        if (received - handedToDisk >= kWriteBackBytes) {
            // With 8 MiB steps, a received total of 8.3 MiB hands bytes 0 to 8.3 MiB to the disk
            // and sets the mark to 8.3 MiB; the next hand-off comes once 8 MiB more have arrived.
            startWriteBack(file, handedToDisk, received - handedToDisk);
            handedToDisk = received;
        }
        report(QString(), -1, kbText(received, size));
        checkCancelled();
    });
    // The phone is acknowledged before the local commit, so a failed commit still throws after the
    // exchange ended.
    simpleprotocol::sendCommand(socket_, QStringLiteral("$file:"), QString(), true, -1);
    // Only a successful commit puts the file at the target; when an earlier step throws, the
    // uncommitted QSaveFile is discarded and the target stays untouched.
    if (!file.commit())
        throw failure(QStringLiteral("write file %1 failed. %2").arg(target, file.errorString()));
}
