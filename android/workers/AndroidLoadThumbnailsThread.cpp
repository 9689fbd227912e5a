/*
 * Fetches thumbnails of device paths into the cache folder on a worker thread. run snapshots
 * paths, skips empty paths and files already present, and opens one "image-thumbnails" connection
 * the first time a fetch is needed. It then pulls each picture's Base64 lines through fetch, and
 * save decodes, scales and writes it atomically before emitting refresh with the path's row. stop
 * sets the shared stop flag, waits, and clears the queue.
 */
#include "AndroidLoadThumbnailsThread.h"

#include "android/AndroidDevice.h"
#include "android/CancelScope.h"
#include "android/simpleprotocol.h"
#include "core/FileUtils.h"
#include "gui/AppStyle.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTcpSocket>

#include <stdexcept>

AndroidLoadThumbnailsThread::AndroidLoadThumbnailsThread(const AndroidDevice* device, QObject* parent)
    : QThread(parent), device_(device), folder_(device->cacheDir().filePath(QStringLiteral("thumbnails"))) {
    // The folder is created up front, so save can write into it without checking.
    folder_.mkpath(QStringLiteral("."));
}

AndroidLoadThumbnailsThread::~AndroidLoadThumbnailsThread() = default;

QString AndroidLoadThumbnailsThread::thumbnailFile(const QString& devicePath) const {
    return folder_.filePath(md5Hex(devicePath));
}

void AndroidLoadThumbnailsThread::stop() {
    stopFlag_ = true;
    // The flag is cleared only after the run has ended, so the next start begins unstopped.
    wait();
    stopFlag_ = false;
    paths.clear();
}

void AndroidLoadThumbnailsThread::run() {
    CancelScope scope(&stopFlag_);
    // The copy lets run walk a fixed list even though stop clears paths.
    const QList<QString> queue = paths;
    std::unique_ptr<QTcpSocket> socket;
    int p = -1;
    for (const QString& path : queue) {
        if (stopFlag_)
            break;
        // p counts every path, skipped ones included, so it stays the grid row: for ["a", "",
        // "b"], "b" is reported as row 2.
        ++p;
        const QString file = thumbnailFile(path);
        if (path.isEmpty() || QFileInfo::exists(file))
            continue;
        try {
            // The connection is opened lazily: a run in which every file already exists opens
            // none.
            if (!socket) {
                const QString url =
                    QStringLiteral("backup://127.0.0.1:%1/image-thumbnails").arg(simpleprotocol::nextLocalPort());
                try {
                    socket.reset(device_->openService(url, AndroidDevice::kOpenTimeoutMs));
                } catch (const std::exception& e) {
                    // Each try costs a broadcast, a forward and seconds of
                    // waiting: a service that failed once is not asked again.
                    qDebug("AndroidLoadThumbnailsThread::run, open image-thumbnails service failed. %s", e.what());
                    break;
                }
            }
            const QByteArray bytes = fetch(socket.get(), path);
            if (!stopFlag_)
                save(bytes, file, p);
        } catch (int) {
            // An int thrown out of the fetch is the stop seen through CancelScope; it ends the run
            // rather than counting as a failed download.
            break;  // stopped: the connection goes with the run
        } catch (const std::exception& e) {
            qDebug("AndroidLoadThumbnailsThread::run, download file %s failed. %s", path.toUtf8().constData(),
                   e.what());
            // After a failed download the connection's state is unknown, so it is dropped and the
            // next missing path opens a fresh one.
            socket.reset();
        }
    }
    if (socket)
        socket->abort();
}

QByteArray AndroidLoadThumbnailsThread::fetch(QTcpSocket* socket, const QString& path) {
    // The encoded path goes with two fixed numeric fields, which are passed through unchanged.
    simpleprotocol::sendCommand(socket, QStringLiteral("$dload:"),
                                simpleprotocol::encodeField(path) + QStringLiteral(",16384,40"), true, -1);
    simpleprotocol::expectCommand(socket, QStringLiteral("$file:"), -1);
    QByteArray bytes;
    for (;;) {
        const QString line = simpleprotocol::readCommand(socket, -1);
        // A lone "." ends the file and is answered with "$file:"; every other line is one Base64
        // chunk, acknowledged with "." before it is decoded.
        if (line == QLatin1String(".")) {
            simpleprotocol::sendCommand(socket, QStringLiteral("$file:"), QString(), true, -1);
            return bytes;
        }
        simpleprotocol::sendCommand(socket, QStringLiteral("."), QString(), true, -1);
        bytes += QByteArray::fromBase64(line.toLatin1());
        // The check runs after each chunk, so at most one chunk past 8 MiB (8388608 bytes) is held
        // before the reply is refused.
        if (bytes.size() > kMaxThumbnailBytes)
            throw std::runtime_error("thumbnail over 8 MiB");
    }
}

void AndroidLoadThumbnailsThread::save(const QByteArray& bytes, const QString& file, int index) {
    QImage image;
    // Bytes that decode as neither JPEG nor PNG are dropped without writing a file, so a later run
    // asks for them again.
    if (!image.loadFromData(bytes, "JPEG") && !image.loadFromData(bytes, "PNG"))
        return;
    fitThumbnail(image, QSize(kSide, kSide));
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and only commit puts it in place, so an interrupted
    // save never leaves a partial thumbnail that the exists test would skip.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPEG") || !out.commit()) {
        qDebug("AndroidLoadThumbnailsThread::run, cannot write %s", file.toUtf8().constData());
        return;
    }
    // No refresh is emitted after a stop, because stop has already emptied the queue the rows
    // refer to.
    if (!stopFlag_)
        emit refresh(index);
}
