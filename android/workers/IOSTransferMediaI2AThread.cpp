/*
 * Copies media from an iOS device to a phone by plugging an AFC file connection into the send loop
 * of AndroidMediaSendThread. transfer wraps the base run so that afc_ is released however the run
 * ends. openSource creates that connection, and sendContent relies on it for every file: it stats
 * the file, opens it, announces its size and streams it. The two subclasses turn photo or music
 * track lists into Items, choose the kind and the success text, and build the encoded device-name
 * field.
 */
#include "IOSTransferMediaI2AThread.h"

#include "android/blocktransfer.h"
#include "android/simpleprotocol.h"
#include "core/FileUtils.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/AfcFile.h"
#include "ios/device/IOSDevice.h"

#include <QTcpSocket>

#include <algorithm>
#include <stdexcept>

IOSTransferMediaI2AThread::IOSTransferMediaI2AThread(const IOSDevice* iosDevice, const AndroidDevice* target,
                                                     Kind kind, QList<Item> items, QString deviceNameField,
                                                     QString unreadable, ProgressForm* progress, QObject* parent)
    : AndroidMediaSendThread(target, std::move(kind), std::move(items), progress, parent),
      ios_(iosDevice),
      deviceNameField_(std::move(deviceNameField)),
      unreadable_(std::move(unreadable)) {}

IOSTransferMediaI2AThread::~IOSTransferMediaI2AThread() = default;

QString IOSTransferMediaI2AThread::transfer() {
    // The file service lives only as long as the run, whatever its outcome.
    struct Closer {
        std::unique_ptr<AfcConnection>& afc;
        // The member is held by reference, so the reset clears afc_ itself, and the next run gets
        // a new connection from openSource.
        ~Closer() { afc.reset(); }
    } closer{afc_};
    return AndroidMediaSendThread::transfer();
}

void IOSTransferMediaI2AThread::openSource() {
    // This is the only place a connection is created, and any connection left from before is
    // replaced.
    afc_ = std::make_unique<AfcConnection>(ios_->device);
    afc_->start();
}

QString IOSTransferMediaI2AThread::sourceId() const { return ios_->uniqueDeviceId; }

void IOSTransferMediaI2AThread::sendContent(const Item& item, QTcpSocket* phone) {
    // The error is built before any check so that a failed stat or open and a short read all throw
    // the same text, with the source path in place of %1.
    const std::runtime_error unreadable(unreadable_.arg(item.source).toUtf8().toStdString());
    const AfcFileInfo info = afc_->stat(item.source);
    AfcFile file;
    // Because of the short-circuit, entries that are not plain files are refused without an open
    // attempt.
    if (!info.isFile() || !afc_->openForRead(item.source, file))
        throw unreadable;
    const qint64 size = qint64(info.size);
    // The size comes from stat, not from the bytes read, and the reader below never goes past it.
    // If capacity is 524288 and the size is 1200000, the reads are 524288, 524288 and 151424, and
    // then 0.
    simpleprotocol::sendCommand(phone, QStringLiteral("$file:"), QString::number(size), false, -1);
    qint64 sent = 0;
    blocktransfer::sendFile(
        phone, buffer_,
        [&](char* buffer, qint64 capacity) -> qint64 {
            const qint64 left = size - sent;
            // A return of 0 once all announced bytes are out means a file that grew after stat
            // sends only its first size bytes.
            if (left <= 0)
                return 0;
            const int n = file.read(buffer, int(std::min(capacity, left)));
            if (n <= 0)  // a failed read, or a file shorter than announced
                throw unreadable;
            sent += n;
            return n;
        },
        [this] { checkCancelled(); }, [&](qint64 done) { report(QString(), -1, kbText(done, size)); });
}

IOSTransferImagesI2AThread::IOSTransferImagesI2AThread(int mediaKind, const IOSDevice* iosDevice,
                                                       const AndroidDevice* target, const QList<_Photo>& items,
                                                       ProgressForm* progress, QObject* parent)
    : IOSTransferMediaI2AThread(
          iosDevice, target,
          picturesOrVideos(mediaKind, tr("IDS_SUC_TRANSFER_%1_IMAGES"), tr("IDS_SUC_TRANSFER_%1_VIDEOS")),
          [&items] {
              QList<Item> list;
              // The name field is the last path segment, so a path ending "/100APPLE/IMG_0001.JPG"
              // gives "IMG_0001.JPG".
              for (const _Photo& p : items)
                  list.append({tr("IDS_UPLOADING_%1").arg(p.name), p.path.section(QLatin1Char('/'), -1), p.date,
                               p.path, p.albumName, p.path});
              return list;
          }(),
          simpleprotocol::encodeField(iosDevice->deviceName), tr("IDS_CAN_NOT_READ_IOS_FILE_%1"), progress, parent) {}

namespace {
// The title names the file; one without a dot takes the suffix of the path.
QString musicFileName(const _MusicTrack& track) {
    // For a last segment without a dot, section returns the whole segment, which is why the check
    // below looks for a dot before using it.
    const QString suffix = track.path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1);
    // Name "Song" with path ".../Track.mp3" gives "Song.mp3". Name "Song.v2" is kept as is. A path
    // ".../Track" with no dot leaves "Song" unchanged.
    if (track.name.contains(QLatin1Char('.')) || !track.path.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
        return track.name;
    return track.name + QLatin1Char('.') + suffix;
}
}  // namespace

// Unlike the images constructor, this one passes the device name through safeFileName before
// encoding it.
IOSTransferMusicI2AThread::IOSTransferMusicI2AThread(const IOSDevice* iosDevice, const AndroidDevice* target,
                                                     const QList<_MusicTrack>& items, ProgressForm* progress,
                                                     QObject* parent)
    : IOSTransferMediaI2AThread(
          iosDevice, target, musicOrRingtones(17, tr("IDS_SUC_IMPORT_%1_MUSIC_TO_ANDROID"), QString()),
          [&items] {
              QList<Item> list;
              for (const _MusicTrack& t : items)
                  list.append({tr("IDS_UPLOADING_%1").arg(t.name), musicFileName(t), t.modified, t.path, QString(),
                               t.path});
              return list;
          }(),
          simpleprotocol::encodeField(safeFileName(iosDevice->deviceName)), tr("IDS_CAN_NOT_READ_IOS_FILE_%1"),
          progress, parent) {}
