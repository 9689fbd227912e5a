#pragma once
// Property lists read from files and database blobs ("Manifest.plist",
// "Status.plist", message blobs): one value of the program's own tree
// (PlistValue.h) with the same sharing rules as CFType. Copies share the
// value, and so does a child read out of a container, which stays valid for
// as long as a wrapper of it lives. Nothing here throws but std::bad_alloc:
// a wrong type gives the default, a failed parse an empty wrapper.
//
// Dates: an instant, seconds since 2001-01-01 00:00:00 UTC; toDateTime gives
// it to the millisecond, fromDateTime takes the instant of its argument (its
// zone counts) to the second.
//
// A wrapper and everything read out of it are used by one thread at a time.
#include "PlistValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

enum class PlistBound;

class PlistNode {
public:
    // Empty.
    PlistNode() = default;
    explicit PlistNode(PlistRef value) : value_(std::move(value)) {}

    PlistValue* node() const { return value_.get(); }
    // Takes the value out of the container it sits in, if any, and empties
    // this wrapper; other wrappers of it keep it, outside any container.
    void freeNode();

    bool isBool() const;
    bool isUInt() const;
    bool isReal() const;
    bool isString() const;
    bool isArray() const;
    bool isDictionary() const;
    bool isDate() const;
    bool isData() const;
    bool isKey() const;
    // Empty.
    bool isNone() const { return !value_; }

    bool toBool() const;
    quint64 toUInt64() const;
    double toDouble() const;
    QString toString() const;  // "" when not a string
    QString keyString() const;  // "" when not a key
    QByteArray toByteArray() const;
    QDateTime toDateTime() const;  // null when not a date or beyond what QDateTime holds

    int arraySize() const;
    int dictionarySize() const;
    // Empty when not an array or outside it.
    PlistNode at(int index) const;
    // Empty when not a dictionary or the key is absent.
    PlistNode value(const QString& key) const;
    // Every entry as an independent copy; empty when not a dictionary.
    QMap<QString, PlistNode> toMap() const;

    // Array only. An item that already sits in a container (or holds this
    // array) goes in as a copy, else the item itself.
    void append(const PlistNode& item);
    // Dictionary only; replaces an existing entry of that key. Same copy rule.
    PlistNode& set(const QString& key, const PlistNode& value);

    static PlistNode fromBool(bool v);
    static PlistNode fromUInt64(quint64 v);
    static PlistNode fromDouble(double v);
    static PlistNode fromString(const QString& v);
    static PlistNode fromByteArray(const QByteArray& v);
    static PlistNode fromKey(const QString& v);
    // Whole seconds of the instant (milliseconds dropped).
    static PlistNode fromDateTime(const QDateTime& v);
    static PlistNode newArray();
    static PlistNode newDictionary();
    static PlistNode copy(const PlistNode& other);
    // Binary when at least 9 bytes start "bplist00", else XML, read by
    // plistParsed; empty when the bytes are not a property list or a bound
    // refuses them, which refused (when given) names. source says where the
    // bytes came from, for the log.
    static PlistNode fromData(const QByteArray& bytes, const QString& source = QString(),
                              PlistBound* refused = nullptr);

    QString toXml() const;
    QByteArray toBinary() const;

private:
    bool is(PlistKind kind) const { return value_ && value_->kind() == kind; }
    PlistRef value_;
};
