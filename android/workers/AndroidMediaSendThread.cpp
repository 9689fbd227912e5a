/*
 * Offers each media item to the phone's restore service for its kind and sends the bytes only when
 * the phone asks for them. transfer opens the subclass's source, sends the "$uid:" and "$device:"
 * header, then for each item offers it, reads the answer, calls sendContent on a "1", and waits
 * for the closing item command. The Kind factories fix the service, command, album flag and
 * success text.
 */
#include "AndroidMediaSendThread.h"

#include "android/simpleprotocol.h"

#include <QTcpSocket>

AndroidMediaSendThread::AndroidMediaSendThread(const AndroidDevice* target, Kind kind, QList<Item> items,
                                               ProgressForm* progress, QObject* parent)
    : AndroidTransferThread(progress, parent), target_(target), kind_(std::move(kind)), items_(std::move(items)) {}

AndroidMediaSendThread::Kind AndroidMediaSendThread::picturesOrVideos(int mediaKind, const QString& picturesSuccess,
                                                                      const QString& videosSuccess) {
    // Media kind 15 selects images; every other kind selects videos, and both carry an album
    // field.
    if (mediaKind == 15)
        return {QStringLiteral("images"), QStringLiteral("$img:"), true, picturesSuccess};
    return {QStringLiteral("videos"), QStringLiteral("$video:"), true, videosSuccess};
}

AndroidMediaSendThread::Kind AndroidMediaSendThread::musicOrRingtones(int mediaKind, const QString& musicSuccess,
                                                                      const QString& ringtonesSuccess) {
    // Music and ringtones share the "$music:" command and carry no album; only kind 17 selects
    // music.
    if (mediaKind == 17)
        return {QStringLiteral("music"), QStringLiteral("$music:"), false, musicSuccess};
    return {QStringLiteral("ringtones"), QStringLiteral("$music:"), false, ringtonesSuccess};
}

QString AndroidMediaSendThread::offerArgument(const Item& item, bool album) {
    // The fields are the encoded file name, the date in whole seconds, the encoded path and, when
    // album is set, the encoded album, all joined by commas.
    QStringList fields{simpleprotocol::encodeField(item.fileName), QString::number(item.date.toSecsSinceEpoch()),
                       simpleprotocol::encodeField(item.path)};
    if (album)
        fields << simpleprotocol::encodeField(item.album);
    return fields.join(QLatin1Char(','));
}

QString AndroidMediaSendThread::transfer() {
    openSource();
    QTcpSocket* phone = open(target_, QStringLiteral("restore"), kind_.service);
    simpleprotocol::sendCommand(phone, QStringLiteral("$uid:"), sourceId(), false, -1);
    simpleprotocol::sendCommand(phone, QStringLiteral("$device:"), sourceNameField(), true, -1);
    int count = 0;
    for (const Item& item : items_) {
        // Cancel is checked before each offer, so a cancel never cuts off an item between its
        // offer and its closing command.
        checkCancelled();
        ++count;
        report(item.status, percentOf(count, items_.size()), QStringLiteral("Files:%1/%2").arg(count).arg(items_.size()));
        simpleprotocol::sendCommand(phone, kind_.command, offerArgument(item, kind_.album), true, -1);
        bool number = false;
        // The answer must both parse as a number and equal 1; a non-numeric line such as "yes"
        // makes toInt return 0 and declines the item.
        if (simpleprotocol::readCommand(phone, -1).toInt(&number) == 1 && number)
            sendContent(item, phone);
        // The closing item command is expected whether or not the file went, which keeps both
        // sides on the same item.
        simpleprotocol::expectCommand(phone, kind_.command, -1);
    }
    closeSource();
    simpleprotocol::sendCommand(phone, QStringLiteral("$bye:"), QString(), true, -1);
    // count reaches the number of offered items, so declined items are included in the success
    // text.
    return kind_.success.arg(count);
}
