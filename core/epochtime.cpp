#include "epochtime.h"

#include <QtNumeric>

#include <cmath>

namespace epochtime {

QDateTime fromUnixSeconds(qint64 seconds, Qt::TimeSpec zone) {
    qint64 millis = 0;
    if (qMulOverflow(seconds, qint64(1000), &millis))
        return {};
    return QDateTime::fromMSecsSinceEpoch(millis, zone);
}

QDateTime fromAppleSeconds(qint64 seconds, Qt::TimeSpec zone) {
    qint64 unixSeconds = 0;
    if (qAddOverflow(seconds, kAppleEpoch, &unixSeconds))
        return {};
    return fromUnixSeconds(unixSeconds, zone);
}

QDateTime fromAbsoluteTime(double seconds, Qt::TimeSpec zone) {
    const double whole = std::trunc(seconds);
    // 2^63 milliseconds are 9.2e15 seconds: past 1e16 nothing is left to
    // check, and NaN stops here too.
    if (!(std::abs(whole) < 1e16))
        return {};
    const auto fraction = qint64(seconds * 1000 - whole * 1000);
    qint64 millis = 0;
    if (qMulOverflow(qint64(whole) + kAppleEpoch, qint64(1000), &millis) || qAddOverflow(millis, fraction, &millis))
        return {};
    return QDateTime::fromMSecsSinceEpoch(millis, zone);
}

QTimeZone namedZone(const QString& name) {
    const QByteArray id = name.toUtf8();
    return QTimeZone::isTimeZoneIdAvailable(id) ? QTimeZone(id) : QTimeZone();
}

}  // namespace epochtime
