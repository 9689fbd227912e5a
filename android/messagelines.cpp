/*
 * Parses SMS lines and attachment headers of the message backup service into plain values. Both
 * functions reject lines with too few fields and share no state.
 */
#include "messagelines.h"

#include "android/simpleprotocol.h"
#include "core/MsgMessage.h"

#include <algorithm>

namespace messagelines {

namespace {

// Lines arrive one character per byte.
QString wireText(const QString& latin1) {
    // Each character stands for one byte. If those bytes round-trip as UTF-8, the UTF-8 reading
    // wins, so bytes C3 A9 become one character "é". A lone E9 byte fails the round trip and stays
    // Latin-1.
    const QByteArray bytes = latin1.toLatin1();
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : latin1;
}

}  // namespace

std::optional<Sms> parseSms(const QStringList& f) {
    if (f.size() < 6)
        return std::nullopt;
    Sms sms;
    // The field is in milliseconds, so it is cut to whole seconds before conversion: 1500 becomes
    // 1.
    sms.date = msgDateOfUnixSeconds(f[0].toLongLong() / 1000);
    sms.fromMe = f[1].toInt() == 1;
    sms.address = simpleprotocol::decodeField(f[2]);
    sms.contactName = simpleprotocol::decodeField(f[3]);
    sms.body = simpleprotocol::decodeField(f[4]);
    sms.subject = simpleprotocol::decodeField(f[5]);
    // A negative count is clamped to 0.
    sms.parts = f.size() > 6 ? std::max(0, f[6].toInt()) : 0;
    return sms;
}

std::optional<PartHeader> parsePartHeader(const QString& rest) {
    // Splitting keeps empty fields, so "image/png," has two fields and gives an empty name.
    const QStringList parts = rest.split(QLatin1Char(','));
    if (parts.size() < 2)
        return std::nullopt;
    return PartHeader{wireText(parts[0]), wireText(parts[1])};
}

}  // namespace messagelines
