#include "PlistNode.h"
#include "PlistReader.h"
#include "PlistText.h"

#include "PlistHandle.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kPlistEpochMs = 978307200000;

}  // namespace

PlistNode::PlistNode() : PlistNode(nullptr, true) {}
PlistNode::PlistNode(void* node, bool owned) : handle_(QSharedPointer<PlistHandle>::create(node, owned)) {}
PlistNode::PlistNode(QSharedPointer<PlistHandle> handle) : handle_(std::move(handle)) {}
PlistNode::~PlistNode() = default;

void* PlistNode::node() const { return handle_ ? handle_->node() : nullptr; }

void PlistNode::freeNode() {
    if (handle_)
        handle_->freeNode();
}

int PlistNode::type() const {
    plist_t n = node();
    return n ? plist_get_node_type(n) : PLIST_NONE;
}

bool PlistNode::isBool() const { return type() == PLIST_BOOLEAN; }
bool PlistNode::isUInt() const { return type() == PLIST_UINT; }
bool PlistNode::isReal() const { return type() == PLIST_REAL; }
bool PlistNode::isString() const { return type() == PLIST_STRING; }
bool PlistNode::isArray() const { return type() == PLIST_ARRAY; }
bool PlistNode::isDictionary() const { return type() == PLIST_DICT; }
bool PlistNode::isDate() const { return type() == PLIST_DATE; }
bool PlistNode::isData() const { return type() == PLIST_DATA; }
bool PlistNode::isKey() const { return type() == PLIST_KEY; }
bool PlistNode::isNone() const { return type() == PLIST_NONE; }

bool PlistNode::toBool() const {
    if (!isBool())
        return false;
    uint8_t v = 0;
    plist_get_bool_val(node(), &v);
    return v != 0;
}

quint64 PlistNode::toUInt64() const {
    if (!isUInt())
        return 0;
    uint64_t v = 0;
    plist_get_uint_val(node(), &v);
    return v;
}

double PlistNode::toDouble() const {
    if (!isReal())
        return 0.0;
    double v = 0;
    plist_get_real_val(node(), &v);
    return v;
}

QString PlistNode::toString() const {
    const QString out = isString() ? plistText(node()) : QString();
    return out.isEmpty() ? QStringLiteral("") : out;
}

QString PlistNode::keyString() const {
    const QString out = isKey() ? plistText(node()) : QString();
    return out.isEmpty() ? QStringLiteral("") : out;
}

QByteArray PlistNode::toByteArray() const {
    if (!isData())
        return {};
    char* buf = nullptr;
    uint64_t len = 0;
    plist_get_data_val(node(), &buf, &len);
    QByteArray out = buf ? QByteArray(buf, qsizetype(len)) : QByteArray();
    free(buf);
    return out;
}

QDateTime PlistNode::toDateTime() const {
    if (!isDate())
        return {};
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node(), &sec, &usec);
    // libplist hands out the fraction without its sign: before 2001 it counts back.
    const qint64 fractionMs = std::abs(usec) / 1000;
    return QDateTime::fromMSecsSinceEpoch(kPlistEpochMs + qint64(sec) * 1000 + (sec < 0 ? -fractionMs : fractionMs));
}

int PlistNode::arraySize() const { return isArray() ? int(plist_array_get_size(node())) : 0; }
int PlistNode::dictionarySize() const { return isDictionary() ? int(plist_dict_get_size(node())) : 0; }

PlistNode PlistNode::at(int index) const {
    if (index < 0 || index >= arraySize())
        return {};
    return PlistNode(PlistHandle::child(handle_, plist_array_get_item(node(), uint32_t(index))));
}

PlistNode PlistNode::value(const QString& key) const {
    if (!isDictionary())
        return {};
    plist_t v = plist_dict_get_item(node(), key.toUtf8().constData());
    return v ? PlistNode(PlistHandle::child(handle_, v)) : PlistNode();
}

QMap<QString, PlistNode> PlistNode::toMap() const {
    QMap<QString, PlistNode> out;
    if (!isDictionary())
        return out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node(), &it);
    for (;;) {
        plist_t v = nullptr;
        plist_dict_next_item(node(), it, nullptr, &v);
        if (!v)
            break;
        out.insert(plistText(plist_dict_item_get_key(v)), PlistNode(plist_copy(v), true));
    }
    free(it);
    return out;
}

void PlistNode::append(const PlistNode& item) { PlistHandle::appendTo(handle_, item.handle_); }

PlistNode& PlistNode::set(const QString& key, const PlistNode& value) {
    PlistHandle::setIn(handle_, key.toUtf8(), value.handle_);
    return *this;
}

PlistNode PlistNode::fromBool(bool v, bool owned) { return PlistNode(plist_new_bool(v ? 1 : 0), owned); }
PlistNode PlistNode::fromUInt64(quint64 v, bool owned) { return PlistNode(plist_new_uint(v), owned); }
PlistNode PlistNode::fromDouble(double v, bool owned) { return PlistNode(plist_new_real(v), owned); }

PlistNode PlistNode::fromString(const QString& v, bool owned) {
    return PlistNode(plist_new_string(v.toUtf8().constData()), owned);
}

PlistNode PlistNode::fromByteArray(const QByteArray& v, bool owned) {
    return PlistNode(plist_new_data(v.constData(), uint64_t(v.size())), owned);
}

PlistNode PlistNode::fromKey(const QString& v, bool owned) {
    plist_t n = plist_new_string("");
    plist_set_key_val(n, v.toUtf8().constData());  // turns the string node into a key node
    return PlistNode(n, owned);
}

PlistNode PlistNode::fromDateTime(const QDateTime& v, bool owned) {
    if (!v.isValid())
        return {};
    // Milliseconds are dropped by rounding down, also before 1970 (where
    // toSecsSinceEpoch would round toward 1970 instead).
    const qint64 ms = v.toMSecsSinceEpoch();
    const qint64 secs = (ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000)) - kPlistEpochMs / 1000;
    if (secs < std::numeric_limits<int32_t>::min() || secs > std::numeric_limits<int32_t>::max())
        return {};
    return PlistNode(plist_new_date(int32_t(secs), 0), owned);
}

PlistNode PlistNode::newArray(bool owned) { return PlistNode(plist_new_array(), owned); }
PlistNode PlistNode::newDictionary(bool owned) { return PlistNode(plist_new_dict(), owned); }

PlistNode PlistNode::copy(const PlistNode& other, bool owned) {
    plist_t n = other.node();
    return n ? PlistNode(plist_copy(n), owned) : PlistNode();
}

PlistNode PlistNode::fromData(const QByteArray& bytes, bool owned, PlistBound* refused) {
    return PlistNode(plistParsed(bytes, refused), owned);
}

QString PlistNode::toXml() const {
    plist_t n = node();
    if (!n)
        return QStringLiteral("");
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_xml(n, &buf, &len);
    const QString out = buf ? QString::fromUtf8(buf, len) : QString();
    plist_to_xml_free(buf);
    return out.isEmpty() ? QStringLiteral("") : out;
}

QByteArray PlistNode::toBinary() const {
    plist_t n = node();
    if (!n)
        return {};
    char* buf = nullptr;
    uint32_t len = 0;
    plist_to_bin(n, &buf, &len);
    QByteArray out = buf ? QByteArray(buf, len) : QByteArray();
    plist_to_bin_free(buf);
    return out;
}
