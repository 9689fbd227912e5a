#pragma once
// The program's own tree of a property list: what its reader builds of every
// list from outside (PlistReader.h) and what CFType and PlistNode wrap.
// libplist nodes are made of it only where libimobiledevice or libplist's
// writers take one (LibplistTree.h).
//
// A value is counted: PlistRef holds one reference, and the last one frees
// the value and, without recursion, every value below it that nothing else
// holds. A value sits in at most one container (its parent); a reference to
// a value inside a container keeps that value alive, not the container,
// which when it goes leaves its surviving values without a parent.
// Dictionary keys are values of their own, never changed once made, and may
// be shared by many dictionaries. Strings and keys hold UTF-8 without a NUL.
//
// A dictionary keeps its entries in the order they came and files keys by a
// hash the process seeds at random once it holds more than a few, so no
// choice of keys makes filing or finding them slow.
//
// A tree is used by one thread at a time; references may cross threads.
#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>
#include <utility>

enum class PlistKind : quint8 { Boolean, Integer, Real, Date, Data, String, Key, Uid, Array, Dictionary };

class PlistValue;

class PlistRef {
public:
    PlistRef() noexcept = default;
    PlistRef(const PlistRef& other) noexcept;
    PlistRef(PlistRef&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    PlistRef& operator=(PlistRef other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~PlistRef();

    // A new reference to value, or none for null.
    static PlistRef to(PlistValue* value) noexcept;

    PlistValue* get() const noexcept { return value_; }
    PlistValue* operator->() const noexcept { return value_; }
    PlistValue& operator*() const noexcept { return *value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }

private:
    friend class PlistValue;
    friend class PlistShares;
    friend class PlistTreeBuilder;
    explicit PlistRef(PlistValue* adopted) noexcept : value_(adopted) {}
    PlistValue* value_ = nullptr;
};

// References to one value handed out many times, as a reader hands out a key
// that many dictionaries share: taken from the count in batches, each batch
// one atomic step, and those not handed out given back when it goes.
class PlistShares {
public:
    PlistShares() noexcept = default;
    explicit PlistShares(PlistRef value) noexcept : value_(std::exchange(value.value_, nullptr)), kept_(1) {}
    PlistShares(PlistShares&& other) noexcept
        : value_(std::exchange(other.value_, nullptr)), kept_(std::exchange(other.kept_, 0)) {}
    PlistShares& operator=(PlistShares&& other) noexcept {
        std::swap(value_, other.value_);
        std::swap(kept_, other.kept_);
        return *this;
    }
    ~PlistShares();

    explicit operator bool() const noexcept { return value_ != nullptr; }
    // A reference to the value.
    PlistRef take() noexcept;

private:
    PlistValue* value_ = nullptr;
    quint32 kept_ = 0;  // references held, one of them for this holder itself
};

class PlistValue {
public:
    PlistValue(const PlistValue&) = delete;
    PlistValue& operator=(const PlistValue&) = delete;

    // New values. Each throws std::bad_alloc when memory runs out.
    static PlistRef boolean(bool value);
    // wide: the 16-byte kind, by which CoreFoundation writes a value above INT64_MAX.
    static PlistRef integer(quint64 value, bool wide = false);
    static PlistRef real(double value);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PlistRef date(double seconds);
    static PlistRef uid(quint64 value);
    static PlistRef data(QByteArrayView bytes);
    // The text up to its first NUL.
    static PlistRef string(QByteArrayView utf8);
    static PlistRef key(QByteArrayView utf8);
    static PlistRef array();
    static PlistRef dictionary();
    // A string, key or data value of size bytes for the caller to fill at
    // once through writable(), then to cut to its length with shrink().
    static PlistRef bytesToFill(PlistKind kind, qsizetype size);

    PlistKind kind() const noexcept { return kind_; }
    bool isContainer() const noexcept { return kind_ == PlistKind::Array || kind_ == PlistKind::Dictionary; }
    PlistValue* parent() const noexcept { return parent_; }

    bool toBool() const noexcept;       // a boolean's value
    quint64 toUInt() const noexcept;    // an integer's or a UID's bits
    bool isWide() const noexcept { return wide_; }
    double toDouble() const noexcept;   // a real, or a date's seconds
    // A string's, key's or data's; a NUL follows them.
    QByteArrayView bytes() const noexcept;
    char* writable() noexcept;
    // Cuts a value made by bytesToFill to its first size bytes (a string or
    // key to its first NUL before that); its value may move, so only the
    // reference that made it may hold it yet.
    static void shrink(PlistRef& value, qsizetype size);

    // Containers: items of an array, entries of a dictionary.
    qsizetype count() const noexcept;
    // An array's item, or a dictionary's value, at index (below count()).
    PlistValue* at(qsizetype index) const noexcept;
    QByteArrayView keyAt(qsizetype index) const noexcept;
    // A dictionary's value of key, or null.
    PlistValue* value(QByteArrayView key) const;

    // Puts item into this array, or under key into this dictionary (the
    // value of an equal key is replaced in its place). An item that sits in a
    // container already, or that holds this container, goes in as a copy. A
    // key is cut at its first NUL. Nothing happens for a null item or a
    // container of the other kind.
    void append(const PlistRef& item);
    void set(QByteArrayView key, const PlistRef& item);
    // Takes value out of the container it sits in, if any.
    static void detach(PlistValue* value) noexcept;

    // A copy that shares nothing that can change (keys are shared).
    PlistRef deepCopy() const;

protected:
    PlistValue(PlistKind kind, bool wide) noexcept : kind_(kind), wide_(wide) {}
    ~PlistValue() = default;

private:
    friend class PlistRef;
    friend class PlistShares;
    friend class PlistTreeBuilder;

    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    static void release(PlistValue* value) noexcept;
    static void destroy(PlistValue* value) noexcept;
    // An empty container made with room for capacity items or entries.
    static PlistRef container(PlistKind kind, qsizetype capacity);
    static PlistRef textOf(PlistKind kind, QByteArrayView utf8);
    // Takes over item (one reference) as the next of an array, growing its
    // room when full (when memory runs out, item is released).
    void adoptItem(PlistValue* item);
    // Takes over key and value (one reference each) into a dictionary, the
    // value of an equal key replaced in its place; grows the room when full.
    void adoptEntry(PlistValue* key, PlistValue* value);
    // The same, for many entries at once: each taken as it comes, then all
    // settled together, which of entries with equal keys keeps the first
    // holding the value of the last. Each throws std::bad_alloc when memory
    // runs out (the entries taken stay the dictionary's).
    void appendEntry(PlistValue* key, PlistValue* value);
    void settleEntries();
    // Settles the entries taken; false when memory for the table runs out,
    // and the entries stay as they were.
    bool settle() noexcept;
    // Puts value (one reference) in the place of entry at's value; key goes.
    void replaceValue(qsizetype at, PlistValue* key, PlistValue* value) noexcept;
    // The item, or a copy of it, that this container may take.
    PlistRef insertable(const PlistRef& item) const;
    qsizetype indexOfKey(QByteArrayView key) const;

    std::atomic<quint32> refs_{1};
    const PlistKind kind_;
    const bool wide_;
    PlistValue* parent_ = nullptr;
};
