#include "PlistNode.h"

#include "LibplistTree.h"
#include "PlistReader.h"
#include "core/epochtime.h"

void PlistNode::freeNode() {
    PlistValue::detach(value_.get());
    value_ = {};
}

bool PlistNode::isBool() const { return is(PlistKind::Boolean); }
bool PlistNode::isUInt() const { return is(PlistKind::Integer); }
bool PlistNode::isReal() const { return is(PlistKind::Real); }
bool PlistNode::isString() const { return is(PlistKind::String); }
bool PlistNode::isArray() const { return is(PlistKind::Array); }
bool PlistNode::isDictionary() const { return is(PlistKind::Dictionary); }
bool PlistNode::isDate() const { return is(PlistKind::Date); }
bool PlistNode::isData() const { return is(PlistKind::Data); }
bool PlistNode::isKey() const { return is(PlistKind::Key); }

bool PlistNode::toBool() const { return isBool() && value_->toBool(); }
quint64 PlistNode::toUInt64() const { return isUInt() ? value_->toUInt() : 0; }
double PlistNode::toDouble() const { return isReal() ? value_->toDouble() : 0.0; }

QString PlistNode::toString() const {
    const QString out = isString() ? QString::fromUtf8(value_->bytes()) : QString();
    return out.isEmpty() ? QStringLiteral("") : out;
}

QString PlistNode::keyString() const {
    const QString out = isKey() ? QString::fromUtf8(value_->bytes()) : QString();
    return out.isEmpty() ? QStringLiteral("") : out;
}

QByteArray PlistNode::toByteArray() const { return isData() ? value_->bytes().toByteArray() : QByteArray(); }

QDateTime PlistNode::toDateTime() const {
    return isDate() ? epochtime::fromAbsoluteTime(value_->toDouble()) : QDateTime();
}

int PlistNode::arraySize() const { return isArray() ? int(value_->count()) : 0; }
int PlistNode::dictionarySize() const { return isDictionary() ? int(value_->count()) : 0; }

PlistNode PlistNode::at(int index) const {
    if (index < 0 || index >= arraySize())
        return {};
    return PlistNode(PlistRef::to(value_->at(index)));
}

PlistNode PlistNode::value(const QString& key) const {
    return isDictionary() ? PlistNode(PlistRef::to(value_->value(key.toUtf8()))) : PlistNode();
}

QMap<QString, PlistNode> PlistNode::toMap() const {
    QMap<QString, PlistNode> out;
    for (qsizetype i = 0; i < dictionarySize(); ++i)
        out.insert(QString::fromUtf8(value_->keyAt(i)), PlistNode(value_->at(i)->deepCopy()));
    return out;
}

void PlistNode::append(const PlistNode& item) {
    if (isArray())
        value_->append(item.value_);
}

PlistNode& PlistNode::set(const QString& key, const PlistNode& value) {
    if (isDictionary())
        value_->set(key.toUtf8(), value.value_);
    return *this;
}

PlistNode PlistNode::fromBool(bool v) { return PlistNode(PlistValue::boolean(v)); }
PlistNode PlistNode::fromUInt64(quint64 v) { return PlistNode(PlistValue::integer(v)); }
PlistNode PlistNode::fromDouble(double v) { return PlistNode(PlistValue::real(v)); }
PlistNode PlistNode::fromString(const QString& v) { return PlistNode(PlistValue::string(v.toUtf8())); }
PlistNode PlistNode::fromByteArray(const QByteArray& v) { return PlistNode(PlistValue::data(v)); }
PlistNode PlistNode::fromKey(const QString& v) { return PlistNode(PlistValue::key(v.toUtf8())); }

PlistNode PlistNode::fromDateTime(const QDateTime& v) {
    if (!v.isValid())
        return {};
    // Milliseconds are dropped by rounding down, also before 1970 (where
    // toSecsSinceEpoch would round toward 1970 instead).
    const qint64 ms = v.toMSecsSinceEpoch();
    const qint64 secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0) - epochtime::kAppleEpoch;
    return PlistNode(PlistValue::date(double(secs)));
}

PlistNode PlistNode::newArray() { return PlistNode(PlistValue::array()); }
PlistNode PlistNode::newDictionary() { return PlistNode(PlistValue::dictionary()); }
PlistNode PlistNode::copy(const PlistNode& other) { return other.value_ ? PlistNode(other.value_->deepCopy()) : PlistNode(); }

PlistNode PlistNode::fromData(const QByteArray& bytes, const QString& source, PlistBound* refused) {
    return PlistNode(plistParsed(bytes, source, refused));
}

QString PlistNode::toXml() const {
    const QString out = QString::fromUtf8(libplisttree::written(node(), true));
    return out.isEmpty() ? QStringLiteral("") : out;
}

QByteArray PlistNode::toBinary() const { return libplisttree::written(node(), false); }
