/*
 * Relays media files from a source phone to a target phone with nothing stored on the computer.
 * openSource connects to the source's "download" service. For each item, sendContent asks the
 * source for the file and forwards each received block to the target at once. sourceSocket_ stays
 * null until openSource runs, so openSource must come before sendContent and closeSource.
 */
#include "AndroidTransferMediaA2AThread.h"

#include "android/AndroidDevice.h"
#include "android/blocktransfer.h"
#include "android/simpleprotocol.h"

#include <QTcpSocket>

#include <stdexcept>

namespace {
// The text after the last slash: "/sdcard/DCIM/a.jpg" gives "a.jpg", a path with no slash comes
// back whole, and one ending in a slash gives an empty name.
QString lastComponent(const QString& path) { return path.section(QLatin1Char('/'), -1); }
}  // namespace

AndroidTransferMediaA2AThread::AndroidTransferMediaA2AThread(const AndroidDevice* source, const AndroidDevice* target,
                                                             Kind kind, QList<Item> items, ProgressForm* progress,
                                                             QObject* parent)
    : AndroidMediaSendThread(target, std::move(kind), std::move(items), progress, parent), source_(source) {}

void AndroidTransferMediaA2AThread::openSource() {
    sourceSocket_ = open(source_, QStringLiteral("backup"), QStringLiteral("download"));
}

QString AndroidTransferMediaA2AThread::sourceId() const { return source_->uid; }

QString AndroidTransferMediaA2AThread::sourceNameField() const {
    return simpleprotocol::encodeField(source_->displayName());
}

void AndroidTransferMediaA2AThread::sendContent(const Item& item, QTcpSocket* phone) {
    simpleprotocol::sendCommand(sourceSocket_, QStringLiteral("$dload:"), item.source, true, -1);
    // The source answers "$file:<size>"; mid(6) drops the six characters of "$file:", so
    // "$file:2048" gives 2048, and a payload that is no number gives 0.
    const qint64 size = simpleprotocol::expectCommand(sourceSocket_, QStringLiteral("$file:"), -1).mid(6).toLongLong();
    simpleprotocol::sendCommand(phone, QStringLiteral("$file:"), QString::number(size), false, -1);
    const qint64 received =
        blocktransfer::receiveFile(sourceSocket_, buffer_, [&](const char* data, qint64 n, qint64 done) {
            if (done > size)
                throw simpleprotocol::LocalException(
                    sourceSocket_, QStringLiteral("%1 is longer than the %2 bytes announced").arg(item.source).arg(size));
            blocktransfer::sendBlock(phone, data, n);
            checkCancelled();
            report(QString(), -1, kbText(done, size));
        });
    // A source that stops early fails too: 800 bytes received of 1000 announced throws, and the
    // target never gets its closing ".".
    if (received != size)
        throw simpleprotocol::LocalException(
            sourceSocket_,
            QStringLiteral("%1 came with %2 of the %3 bytes announced").arg(item.source).arg(received).arg(size));
    // Both sides are closed out: an empty "$file:" to the source, "." to the target, then the
    // target's own "$file:" line is awaited before the next item starts.
    simpleprotocol::sendCommand(sourceSocket_, QStringLiteral("$file:"), QString(), true, -1);
    simpleprotocol::sendCommand(phone, QStringLiteral("."), QString(), true, -1);
    simpleprotocol::expectCommand(phone, QStringLiteral("$file:"), -1);
}

// Ends the source's session on the protocol only; the connection itself is not closed here.
void AndroidTransferMediaA2AThread::closeSource() {
    simpleprotocol::sendCommand(sourceSocket_, QStringLiteral("$bye:"), QString(), true, -1);
}

// Each photo's phone path fills both the path field and item.source, which sendContent asks the
// source's download service for; the album goes along.
AndroidTransferImagesA2AThread::AndroidTransferImagesA2AThread(int mediaKind, const AndroidDevice* source,
                                                               const AndroidDevice* target, const QList<_Photo>& items,
                                                               ProgressForm* progress, QObject* parent)
    : AndroidTransferMediaA2AThread(
          source, target,
          picturesOrVideos(mediaKind, tr("IDS_SUC_TRANSFER_%1_IMAGES"), tr("IDS_SUC_TRANSFER_%1_VIDEOS")),
          [&items] {
              QList<Item> list;
              for (const _Photo& p : items)
                  list.append({tr("IDS_UPLOADING_%1").arg(p.name), lastComponent(p.path), p.date, p.path,
                               p.albumName, p.path});
              return list;
          }(),
          progress, parent) {}

// Tracks have no album, so that field goes empty; the date sent is the track's modification time.
AndroidTransferMusicA2AThread::AndroidTransferMusicA2AThread(int mediaKind, const AndroidDevice* source,
                                                             const AndroidDevice* target,
                                                             const QList<_MusicTrack>& items, ProgressForm* progress,
                                                             QObject* parent)
    : AndroidTransferMediaA2AThread(
          source, target,
          musicOrRingtones(mediaKind, tr("IDS_SUC_TRANSFER_%1_MUSIC"), tr("IDS_SUC_TRANSFER_%1_RINGTONES")),
          [&items] {
              QList<Item> list;
              for (const _MusicTrack& t : items)
                  list.append({tr("IDS_UPLOADING_%1").arg(t.name), lastComponent(t.path), t.modified, t.path,
                               QString(), t.path});
              return list;
          }(),
          progress, parent) {}
