#pragma once
// Property lists read from files and database blobs ("Manifest.plist",
// "Status.plist", message blobs): one libplist node with the same sharing
// rules as CFType (the two share PlistHandle). Copies share the node; a node
// made by a constructor, a copy or a parse is owned by its wrapper when the
// caller says so; a child read out of a container is not owned and keeps the
// container alive. Nothing here throws: a wrong type gives the default, a
// failed parse an empty wrapper.
//
// Dates: an instant, seconds and microseconds since 2001-01-01 00:00:00 UTC;
// toDateTime gives it to the millisecond, fromDateTime takes the instant of
// its argument (its zone counts) to the second.
//
// A wrapper and everything read out of it are used by one thread at a time.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class PlistHandle;
enum class PlistBound;

class PlistNode {
public:
    // Empty.
    PlistNode();
    // node: a plist_t or NULL (empty). owned: freed when the last copy goes.
    PlistNode(void* node, bool owned);
    PlistNode(const PlistNode&) = default;
    PlistNode& operator=(const PlistNode&) = default;
    ~PlistNode();

    void* node() const;
    // Frees the node now, whatever the owned flag (a node inside a container
    // is taken out of it first); every wrapper of it becomes empty.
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
    // Empty, or of libplist's type none.
    bool isNone() const;

    bool toBool() const;
    quint64 toUInt64() const;
    double toDouble() const;
    QString toString() const;  // "" when not a string
    QString keyString() const;  // "" when not a key
    QByteArray toByteArray() const;
    QDateTime toDateTime() const;  // null when not a date

    int arraySize() const;
    int dictionarySize() const;
    // Empty when not an array or outside it.
    PlistNode at(int index) const;
    // Empty when not a dictionary or the key is absent.
    PlistNode value(const QString& key) const;
    // Every entry as an owned deep copy; empty when not a dictionary.
    QMap<QString, PlistNode> toMap() const;

    // Array only. The item passes to the array; an item that already sits in
    // a container (or is this array or one of its ancestors) goes in as a copy.
    void append(const PlistNode& item);
    // Dictionary only; replaces an existing entry of that key. Same copy rule.
    PlistNode& set(const QString& key, const PlistNode& value);

    static PlistNode fromBool(bool v, bool owned = true);
    static PlistNode fromUInt64(quint64 v, bool owned = true);
    static PlistNode fromDouble(double v, bool owned = true);
    static PlistNode fromString(const QString& v, bool owned = true);
    static PlistNode fromByteArray(const QByteArray& v, bool owned = true);
    static PlistNode fromKey(const QString& v, bool owned = true);
    // Whole seconds of the instant (milliseconds dropped).
    static PlistNode fromDateTime(const QDateTime& v, bool owned = true);
    static PlistNode newArray(bool owned = true);
    static PlistNode newDictionary(bool owned = true);
    static PlistNode copy(const PlistNode& other, bool owned = true);
    // Binary when starting "bplist00", else XML, read by plistParsed; empty
    // when the bytes are not a property list or a bound refuses them, which
    // refused (when given) names.
    static PlistNode fromData(const QByteArray& bytes, bool owned = true, PlistBound* refused = nullptr);

    QString toXml() const;
    QByteArray toBinary() const;

private:
    explicit PlistNode(QSharedPointer<PlistHandle> handle);
    int type() const;
    QSharedPointer<PlistHandle> handle_;
};
