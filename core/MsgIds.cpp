#include "MsgIds.h"

#include <QCryptographicHash>
#include <QUuid>

#include <cstdlib>

namespace {

// Everything of the blob before the GUID; its last byte is the GUID's length
// for a 36-character GUID and is replaced by the real length encoding.
constexpr char kBodyHead[] =
    "040B73747265616D747970656481E803840140848484194E534D757461626C6541747472696275746564537472696E67008484124E"
    "5341747472696275746564537472696E67008484084E534F626A6563740085928484840F4E534D757461626C65537472696E6701"
    "8484084E53537472696E67019584012B03EFBFBC86840269490101928484840C4E5344696374696F6E61727900958401690292849"
    "898225F5F6B494D46696C655472616E73666572475549444174747269627574654E616D65869284989824";
constexpr char kBodyTail[] =
    "86928498981D5F5F6B494D4D657373616765506172744174747269627574654E616D658692848484084E534E756D6265720084840"
    "74E5356616C7565009584012A849B9B00868686";

// typedstream integer: one byte up to 127; 0x81 and 16 bits, or 0x82 and 32
// bits, least significant first.
QByteArray typedStreamLength(qsizetype n) {
    QByteArray out;
    if (n < 0x80) {
        out.append(char(n));
    } else if (n <= 0x7fff) {
        out.append(char(0x81)).append(char(n & 0xff)).append(char((n >> 8) & 0xff));
    } else {
        out.append(char(0x82));
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char((n >> shift) & 0xff));
    }
    return out;
}

}  // namespace

QString makeGroupChatIdentifier(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QString digits;
    for (quint32 i = 0; digits.size() <= 17; ++i) {
        QCryptographicHash md5(QCryptographicHash::Md5);
        const char counter[4] = {char(i & 0xff), char((i >> 8) & 0xff), char((i >> 16) & 0xff), char((i >> 24) & 0xff)};
        md5.addData(QByteArrayView(counter, 4));
        md5.addData(utf8);
        const QByteArray d = md5.result();
        quint32 x = 0;
        for (int w = 0; w < 4; ++w) {
            const auto* p = reinterpret_cast<const uchar*>(d.constData()) + 4 * w;
            x ^= quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
        }
        // In 64 bits: the absolute value of INT32_MIN does not fit in 32.
        digits += QString::number(std::llabs(qint64(qint32(x))));
    }
    return QStringLiteral("chat") + digits.left(18);
}

QString newGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString guidFromBytes(const QByteArray& bytes) {
    const QString h = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(h.mid(0, 8), h.mid(8, 4), h.mid(12, 4), h.mid(16, 4), h.mid(20, 12));
}

QByteArray buildAttributedBody(const QString& attachmentGuid) {
    const QByteArray guid = attachmentGuid.toUtf8();
    QByteArray body = QByteArray::fromHex(kBodyHead);
    body.chop(1);
    body += typedStreamLength(guid.size());
    body += guid;
    body += QByteArray::fromHex(kBodyTail);
    return body;
}
