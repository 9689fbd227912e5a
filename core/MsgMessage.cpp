#include "MsgMessage.h"

#include "MessageMarkup.h"
#include "MsgAttachment.h"
#include "MsgChat.h"
#include "MsgHandle.h"
#include "MsgOrder.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr QChar kObjectReplacement(0xFFFC);

// Name of a handle in a system sentence.
QString eventName(const _MsgHandle* h) { return h ? h->displayName(false) : QStringLiteral("You"); }

QString attachmentMarker(const QString& mime) {
    if (mime.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        return QStringLiteral(" [IMAGE]");
    if (mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive))
        return QStringLiteral(" [VIDEO]");
    if (mime.startsWith(QLatin1String("audio/"), Qt::CaseInsensitive))
        return QStringLiteral(" [AUDIO]");
    if (isVCardMimeType(mime))
        return QStringLiteral(" [VCARD]");
    return QStringLiteral(" [ATTA]");
}

// Last component of a device path. Keys stored by earlier versions were made
// where "\" also separated components, so both count.
QString lastPathComponent(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString placeholderFormatter(void*, const QString&) { return emojiPlaceholder(); }

}  // namespace

QString emojiPlaceholder() { return QStringLiteral("[EMOJI]"); }

qint32 msgDateOfAppleSeconds(qint64 seconds) { return std::in_range<qint32>(seconds) ? qint32(seconds) : 0; }

qint32 msgDateOfUnixSeconds(qint64 seconds) {
    qint64 since2001 = 0;
    return qSubOverflow(seconds, kMsgEpochOffset, &since2001) ? 0 : msgDateOfAppleSeconds(since2001);
}

qint64 msgSecondsOfField(const QVariant& field) {
    // QVariant rounds a real with a cast to qint64, undefined outside its range.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (field.typeId() == QMetaType::Double) {
        const double seconds = field.toDouble();
        if (!std::isfinite(seconds) || std::abs(seconds) >= kTwoTo63)
            return std::numeric_limits<qint64>::min();
    }
    return field.toLongLong();
}

QString _MsgMessage::plainText() const {
    QString t = text;
    t.remove(kObjectReplacement);
    return t;
}

QDateTime _MsgMessage::dateTime() const {
    return QDateTime::fromSecsSinceEpoch(qint64(date) + kMsgEpochOffset, Qt::LocalTime);
}

QString _MsgMessage::chatLabel() const {
    if (!chat)
        return QStringLiteral("unknown");
    QString label = chat->displayName(true);
    if (chat->participants.size() > 1 && handle)
        label += QStringLiteral(" (%1)").arg(handle->_ct_name.isEmpty() ? handle->id : handle->_ct_name);
    return label;
}

QString _MsgMessage::summary() const {
    if (item_type != 0) {
        const QString d = dateLine();
        switch (item_type) {
        case 1:
            return QStringLiteral("%1 Added %2 to the conversation.\n%3")
                .arg(eventName(handle), eventName(otherHandle), d);
        case 2:
            return QStringLiteral("%1 named the conversation \"%2\".\n%3").arg(eventName(handle), group_title, d);
        case 3:
            return QStringLiteral("%1 left the conversation.\n%2").arg(eventName(handle), d);
        case 4:
            return QStringLiteral("%1 %2 sharing location with %3.\n%4")
                .arg(eventName(handle),
                     share_status != 0 ? QStringLiteral("stopped") : QStringLiteral("started"),
                     eventName(otherHandle), d);
        default:
            return QStringLiteral("System Information.\n%1").arg(d);
        }
    }
    QString s = plainText();
    // Row-id order rather than the hash's, so the text is the same every run.
    for (const _MsgAttachment* a : attachmentIds())
        s += attachmentMarker(a->mime_type);
    return s.trimmed();
}

QString _MsgMessage::dateLine() const { return dateTime().toString(QStringLiteral("dd MMM yyyy h:mm AP")); }

QString _MsgMessage::displayText() const { return markupEmoji(summary(), placeholderFormatter, nullptr); }

QList<_MsgAttachment*> _MsgMessage::attachmentIds() const {
    QList<_MsgAttachment*> list;
    list.reserve(attachments.size());
    for (_MsgAttachment* a : attachments)
        if (a)
            list << a;
    // Attachments built in memory all have row id 0: their GUIDs then decide,
    // so the order (and every summary made from it) is the same on every run.
    std::sort(list.begin(), list.end(), [](const _MsgAttachment* a, const _MsgAttachment* b) {
        return a->rowid != b->rowid ? qint64LessThan(a, b) : a->guid < b->guid;
    });
    return list;
}

QString _MsgMessage::logicHash() const {
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (item_type != 0) {
        md5.addData(guid.toUtf8());
        return QString::fromLatin1(md5.result().toHex());
    }
    if (handle)
        md5.addData(handle->id.toUtf8());
    const quint32 d = quint32(date);
    const char dateBytes[5] = {char(d & 0xff), char((d >> 8) & 0xff), char((d >> 16) & 0xff), char((d >> 24) & 0xff),
                               char(is_from_me & 0xff)};
    md5.addData(QByteArrayView(dateBytes, 5));
    md5.addData(plainText().toUtf8());
    QStringList names;
    for (const _MsgAttachment* a : attachments)
        if (a && !a->filename.isEmpty())
            names << lastPathComponent(a->filename).toLower();
    std::sort(names.begin(), names.end());
    for (const QString& n : std::as_const(names))
        md5.addData(n.toUtf8());
    return QString::fromLatin1(md5.result().toHex());
}
