/*
 * Turns the comma-split fields of backup item lines into call, bookmark and playlist records, and
 * sums a calendar count line. Each function reads its fields by position and stands alone, with no
 * shared state and no required call order.
 */
#include "backuplines.h"

#include "contactcodec.h"
#include "simpleprotocol.h"

#include <QDateTime>

namespace backuplines {

_CallRecord parseCall(const QStringList& fields) {
    _CallRecord call;
    if (fields.size() > 0)
        call.date = QDateTime::fromSecsSinceEpoch(fields[0].toLongLong(), Qt::UTC);
    if (fields.size() > 1) {
        const QString& type = fields[1];
        if (type == QLatin1String("incoming"))
            call.flags = 4;
        else if (type == QLatin1String("outgoing"))
            call.flags = 5;
        else if (type == QLatin1String("rejected") || type == QLatin1String("missed"))
            call.flags = 8;
    }
    if (fields.size() > 2)
        call.address = simpleprotocol::decodeField(fields[2]);
    if (fields.size() > 3)
        call.person = simpleprotocol::decodeField(fields[3]);
    if (fields.size() > 4)
        call.duration = fields[4].toInt();
    return call;
}

std::unique_ptr<_Bookmark> parseBookmark(const QStringList& fields) {
    // fields.value yields an empty string for a missing index, so a short line gives id 0 and an
    // empty title and address instead of failing. The qint32 cast keeps the low 32 bits, so id
    // 4294967297 gets order index 1.
    const qint64 id = fields.value(0).toLongLong();
    return std::make_unique<_Bookmark>(nullptr, 0, simpleprotocol::decodeField(fields.value(1)),
                                       simpleprotocol::decodeField(fields.value(2)), qint32(id),
                                       QString::number(id));
}

_Playlist parsePlaylist(const QStringList& fields) {
    _Playlist playlist(fields.value(0).toLongLong());
    playlist.name = contactcodec::fromBase64Utf8(fields.value(1));
    if (fields.size() > 2)
        playlist.members = contactcodec::fromBase64Utf8(fields.at(2)).split(QLatin1Char('/'));
    return playlist;
}

qint64 calendarTotal(const QString& countLine) {
    qint64 total = 0;
    // The prefix is skipped by its length without being checked. For example, "$count:3, 4,x"
    // splits into "3", " 4" and "x", which sum to 3 + 4 + 0 = 7.
    for (const QString& part : countLine.mid(QStringLiteral("$count:").size()).split(QLatin1Char(',')))
        total += part.trimmed().toInt();
    return total;
}

}  // namespace backuplines
