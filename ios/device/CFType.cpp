#include "CFType.h"
#include "PlistReader.h"
#include "PlistText.h"

#include "PlistHandle.h"

#include <QFile>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kPlistEpoch = 978307200;

plist_type typeOf(plist_t n) { return n ? plist_get_node_type(n) : PLIST_NONE; }

QByteArray takeBuffer(char* buf, uint64_t len) {
    QByteArray out = buf ? QByteArray(buf, qsizetype(len)) : QByteArray();
    free(buf);
    return out;
}

// The instant of a date node in whole seconds since 1970 (cut down to the
// second, as a calendar's seconds field is).
qint64 dateSeconds(plist_t n) {
    int32_t sec = 0, usec = 0;
    plist_get_date_val(n, &sec, &usec);
    // libplist hands out the fraction without its sign: before 2001 it counts back.
    const double at = sec < 0 ? double(sec) - std::abs(usec) / 1e6 : double(sec) + std::abs(usec) / 1e6;
    return kPlistEpoch + qint64(std::floor(at));
}

}  // namespace

CFType::CFType(CFTypeRef ref, bool owned) : handle_(QSharedPointer<PlistHandle>::create(ref, owned)) {}
CFType::CFType(QSharedPointer<PlistHandle> handle) : handle_(std::move(handle)) {}
CFType::~CFType() = default;

CFTypeRef CFType::ref() const { return handle_ ? handle_->node() : nullptr; }
int CFType::typeId() const { return typeOf(ref()); }
bool CFType::isNumber() const { return typeId() == PLIST_UINT || typeId() == PLIST_REAL; }
bool CFType::isBoolean() const { return typeId() == PLIST_BOOLEAN; }
bool CFType::isString() const { return typeId() == PLIST_STRING || typeId() == PLIST_KEY; }
bool CFType::isData() const { return typeId() == PLIST_DATA; }
bool CFType::isDate() const { return typeId() == PLIST_DATE; }
bool CFType::isDictionary() const { return typeId() == PLIST_DICT; }
bool CFType::isArray() const { return typeId() == PLIST_ARRAY; }

qint64 CFType::toLongLong(qint64 defaultValue) const {
    plist_t n = ref();
    if (typeOf(n) == PLIST_UINT) {
        uint64_t v = 0;
        plist_get_uint_val(n, &v);
        return qint64(v);  // integers are kept as signed 64-bit values
    }
    if (typeOf(n) == PLIST_REAL) {
        double d = 0;
        plist_get_real_val(n, &d);
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return defaultValue;
}

int CFType::toInt(int defaultValue) const {
    if (!isNumber())
        return defaultValue;
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 v = toLongLong(sentinel);
    if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return defaultValue;
    return int(v);
}

double CFType::toDouble(double defaultValue) const {
    plist_t n = ref();
    if (typeOf(n) == PLIST_REAL) {
        double d = 0;
        plist_get_real_val(n, &d);
        return d;
    }
    if (typeOf(n) == PLIST_UINT) {
        const qint64 v = toLongLong();
        const double d = double(v);
        if (d >= 9223372036854775808.0 || qint64(d) != v)
            return defaultValue;  // not exact in a double
        return d;
    }
    return defaultValue;
}

bool CFType::toBool(bool defaultValue) const {
    plist_t n = ref();
    if (typeOf(n) != PLIST_BOOLEAN)
        return defaultValue;
    uint8_t v = 0;
    plist_get_bool_val(n, &v);
    return v != 0;
}

int CFType::stringLength() const { return int(toString().size()); }

QString CFType::toString() const {
    const QString out = plistText(ref());
    return out.isEmpty() ? QStringLiteral("") : out;
}

int CFType::dataLength() const { return int(toByteArray().size()); }

QByteArray CFType::toByteArray() const {
    plist_t n = ref();
    if (typeOf(n) != PLIST_DATA)
        return {};
    char* buf = nullptr;
    uint64_t len = 0;
    plist_get_data_val(n, &buf, &len);
    return takeBuffer(buf, len);
}

QDateTime CFType::toDateTimeInZone(const QTimeZone& zone) const {
    plist_t n = ref();
    if (typeOf(n) != PLIST_DATE)
        return {};
    QDateTime at = QDateTime::fromSecsSinceEpoch(dateSeconds(n), QTimeZone::utc());
    if (zone.isValid())
        at = at.toTimeZone(zone);
    return QDateTime(at.date(), at.time(), Qt::LocalTime);
}

QDateTime CFType::toDateTimeAtOffset(int secondsFromGmt) const {
    return toDateTimeInZone(QTimeZone(secondsFromGmt));
}

QDateTime CFType::toDateTimeInNamedZone(const QString& name) const {
    return toDateTimeInZone(name.isEmpty() ? QTimeZone() : QTimeZone(name.toUtf8()));
}

QString CFType::toDisplayString() const {
    switch (typeId()) {
    case PLIST_STRING:
    case PLIST_KEY:
        return toString();
    case PLIST_UINT:
        return QString::number(toLongLong());
    case PLIST_REAL:
        return QString::number(toDouble(), 'g', 6);
    case PLIST_BOOLEAN:
        return toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PLIST_DATE:
        return toDateTimeInZone().toString();
    case PLIST_DATA:
        return QString::fromUtf8(toByteArray());
    default:
        return QStringLiteral("");
    }
}

CFType CFType::newDictionary() { return CFType(plist_new_dict(), true); }
CFType CFType::newArray() { return CFType(plist_new_array(), true); }

int CFType::dictionaryCount() const { return isDictionary() ? int(plist_dict_get_size(ref())) : 0; }
int CFType::arrayCount() const { return isArray() ? int(plist_array_get_size(ref())) : 0; }

CFType& CFType::set(const CFType& key, const CFType& value) {
    if (isDictionary() && key.isString())
        PlistHandle::setIn(handle_, key.toString().toUtf8(), value.handle_);
    return *this;
}

CFType& CFType::append(const CFType& element) {
    PlistHandle::appendTo(handle_, element.handle_);
    return *this;
}

CFType CFType::valueForKey(const CFType& key) const {
    if (!isDictionary() || !key.isString())
        return {};
    plist_t v = plist_dict_get_item(ref(), key.toString().toUtf8().constData());
    return v ? CFType(PlistHandle::child(handle_, v)) : CFType();
}

CFType CFType::value(const QString& key) const {
    if (!isDictionary())
        return {};
    plist_t v = plist_dict_get_item(ref(), key.toUtf8().constData());
    return v ? CFType(PlistHandle::child(handle_, v)) : CFType();
}

QList<CFType> CFType::keys() const {
    QList<CFType> out;
    for (const auto& item : items())
        out.append(fromString(item.first));
    return out;
}

QList<std::pair<QString, CFType>> CFType::items() const {
    QList<std::pair<QString, CFType>> out;
    if (!isDictionary())
        return out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(ref(), &it);
    for (;;) {
        plist_t v = nullptr;
        plist_dict_next_item(ref(), it, nullptr, &v);
        if (!v)
            break;
        out.append({QString::fromUtf8(plistTextBytes(plist_dict_item_get_key(v))), CFType(PlistHandle::child(handle_, v))});
    }
    free(it);
    return out;
}

CFType CFType::at(int index) const {
    if (index < 0 || index >= arrayCount())
        return {};
    return CFType(PlistHandle::child(handle_, plist_array_get_item(ref(), uint32_t(index))));
}

CFType CFType::fromBool(bool v) { return CFType(plist_new_bool(v ? 1 : 0), true); }
CFType CFType::fromInt(int v) { return fromLongLong(v); }
CFType CFType::fromLongLong(qint64 v) { return CFType(plist_new_uint(uint64_t(v)), true); }
CFType CFType::fromDouble(double v) { return CFType(plist_new_real(v), true); }
CFType CFType::fromString(const QString& v) { return CFType(plist_new_string(v.toUtf8().constData()), true); }

CFType CFType::fromByteArray(const QByteArray& v) {
    return CFType(plist_new_data(v.constData(), uint64_t(v.size())), true);
}

CFType CFType::fromDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return {};
    const QTime t = dt.time();
    const QDateTime gmt(dt.date(), QTime(t.hour(), t.minute(), t.second()), QTimeZone::utc());
    const qint64 secs = gmt.toSecsSinceEpoch() - kPlistEpoch;
    if (secs < std::numeric_limits<int32_t>::min() || secs > std::numeric_limits<int32_t>::max())
        return {};  // outside what a property-list date node holds
    return CFType(plist_new_date(int32_t(secs), 0), true);
}

CFType CFType::createPlistData(int format) const {
    const QByteArray bytes = toPlistData(format);
    return bytes.isEmpty() ? CFType() : fromByteArray(bytes);
}

QByteArray CFType::toPlistData(int format) const {
    plist_t n = ref();
    if (!n || typeOf(n) == PLIST_NONE || typeOf(n) == PLIST_KEY)
        return {};
    char* buf = nullptr;
    uint32_t len = 0;
    if (format == XmlFormat) {
        plist_to_xml(n, &buf, &len);
        QByteArray out = buf ? QByteArray(buf, len) : QByteArray();
        plist_to_xml_free(buf);
        return out;
    }
    if (format == BinaryFormat) {
        plist_to_bin(n, &buf, &len);
        QByteArray out = buf ? QByteArray(buf, len) : QByteArray();
        plist_to_bin_free(buf);
        return out;
    }
    return {};
}

CFType CFType::fromPlistData(const QByteArray& bytes, PlistBound* refused) {
    return CFType(plistParsed(bytes, refused), true);
}

CFType CFType::fromPlistFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromPlistData(f.readAll());
}

CFType CFType::deepCopy() const {
    plist_t n = ref();
    return n ? CFType(plist_copy(n), true) : CFType();
}
