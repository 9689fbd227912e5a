/*
 * Uploads media files from the computer to a phone. items() turns each local path into an Item
 * whose source is that path. sendContent opens the file and streams it to the phone after an empty
 * "$file:" line, checking for a cancel and reporting kilobytes after each block.
 */
#include "AndroidUploadMediaThread.h"

#include "android/blocktransfer.h"
#include "android/simpleprotocol.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>

AndroidUploadMediaThread::AndroidUploadMediaThread(const AndroidDevice* device, Kind kind, const QList<QString>& files,
                                                   ProgressForm* progress, QObject* parent)
    : AndroidMediaSendThread(device, std::move(kind), items(files), progress, parent) {}

QList<AndroidMediaSendThread::Item> AndroidUploadMediaThread::items(const QList<QString>& files) {
    QList<Item> list;
    // The file's name is both the status text's argument and the name sent; the date is its last
    // modification time.
    for (const QString& file : files) {
        const QFileInfo info(file);
        // The computer names no source path or album: those fields go empty.
        list.append({tr("UPLOADING_FILE_%1").arg(info.fileName()), info.fileName(), info.lastModified(), QString(),
                     QString(), file});
    }
    return list;
}

void AndroidUploadMediaThread::sendContent(const Item& item, QTcpSocket* phone) {
    QFile file(item.source);
    // The file is opened before "$file:" goes out, so a file that cannot be read fails the upload
    // with nothing of it sent.
    if (!file.open(QIODevice::ReadOnly))
        throw simpleprotocol::LocalException(phone,
                                             QStringLiteral("open %1 failed. %2").arg(item.source, file.errorString()));
    simpleprotocol::sendCommand(phone, QStringLiteral("$file:"), QString(), true, -1);
    // The size is taken once, after opening; here only the progress text uses it.
    const qint64 size = file.size();
    blocktransfer::sendFile(
        phone, buffer_,
        blocktransfer::fileReader(phone, file, item.source),
        [this] { checkCancelled(); }, [&](qint64 sent) { report(QString(), -1, kbText(sent, size)); });
}

AndroidUploadImagesThread::AndroidUploadImagesThread(int kind, const AndroidDevice* device, const QList<QString>& files,
                                                     ProgressForm* progress, QObject* parent)
    : AndroidUploadMediaThread(device,
                               picturesOrVideos(kind, tr("IDS_SUC_IMPORT_%1_IMAGES_TO_ANDROID"),
                                                tr("IDS_SUC_IMPORT_%1_VIDEOS_TO_ANDROID")),
                               files, progress, parent) {}

AndroidUploadMusicThread::AndroidUploadMusicThread(int kind, const AndroidDevice* device, const QList<QString>& files,
                                                   ProgressForm* progress, QObject* parent)
    : AndroidUploadMediaThread(device,
                               musicOrRingtones(kind, tr("IDS_SUC_IMPORT_%1_MUSIC_TO_ANDROID"),
                                                tr("IDS_SUC_IMPORT_%1_RINGTONES_TO_ANDROID")),
                               files, progress, parent) {}
