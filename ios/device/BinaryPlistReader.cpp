#include "BinaryPlistReader.h"

#include "PlistReader.h"
#include "PlistTreeBuilder.h"

#include <QByteArrayView>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A big-endian number of width bytes: the first width bytes up to 8, of a
// wider field the last 8 (libplist's reading of every number and reference).
quint64 bigEndian(const uchar* p, quint64 width) {
    switch (width) {
    case 1:
        return p[0];
    case 2:
        return qFromBigEndian<quint16>(p);
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default:
        break;
    }
    if (width > 8) {
        p += width - 8;
        width = 8;
    }
    quint64 v = 0;
    for (quint64 i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

enum class Kind { Boolean, Integer, Real, Date, Data, Ascii, Utf16, Uid, Array, Dictionary };

struct Object {
    Kind kind = Kind::Boolean;
    quint64 at = 0;     // where its contents begin
    quint64 count = 0;  // bytes of data or ASCII, UTF-16 units, references (of one half, for a dictionary)
    quint64 value = 0;  // a boolean, an integer, a UID
    double real = 0;    // a real, a date
    bool wide = false;  // a 16-byte integer
    bool isContainer() const { return kind == Kind::Array || kind == Kind::Dictionary; }
};

// Where and why a list is no property list, for the log.
struct Fault {
    quint64 offset = 0;
    const char* why = nullptr;
};

class Layout {
public:
    // False when the trailer or the offset table is one libplist refuses.
    bool read(QByteArrayView bytes) {
        const auto size = quint64(bytes.size());
        if (size < 8 + 32)
            return fail(0, "too short for a binary property list");
        data_ = reinterpret_cast<const uchar*>(bytes.data());
        const uchar* trailer = data_ + size - 32;
        offsetWidth_ = trailer[6];
        refWidth_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        root_ = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        const quint64 tableEnd = size - 32;
        if (objects_ > 0 && offsetWidth_ > 0 && refWidth_ > 0 && root_ < objects_ && table_ >= 8 &&
            table_ < tableEnd && objects_ <= (tableEnd - table_) / offsetWidth_)
            return true;
        return fail(size - 32, "a trailer that names no object table within the list");
    }

    quint64 root() const { return root_; }
    // Where the walk last was: the reference or the object it last read,
    // else the offset table, whose objects the walk keeps notes of.
    quint64 at() const { return at_ ? at_ : table_; }
    // The reference read last, else the root object.
    quint64 lastReference() const { return reference_ ? reference_ : at_; }
    quint64 objects() const { return objects_; }
    const Fault& fault() const { return fault_; }

    // Where the offset table says object index (below objects()) starts.
    quint64 start(quint64 index) const {
        return bigEndian(data_ + table_ + index * offsetWidth_, offsetWidth_);  // within the table, as read() checked
    }

    // The object of index (below objects()); false for one libplist refuses.
    bool object(quint64 index, Object& o) const {
        const quint64 start = this->start(index);
        if (start >= table_)
            return fail(table_ + index * offsetWidth_, "an object that starts past the objects");
        at_ = start;
        const int kind = data_[start] >> 4;
        quint64 count = data_[start] & 0x0F;
        quint64 at = start + 1;
        const bool counted = kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD;
        if (counted && count == 0x0F) {
            // The count is an integer object of its own, which must end
            // before the offset table, as libplist reads it.
            if (!fits(at, 1))
                return fail(at, "an object's count that runs past the objects");
            if ((data_[at] >> 4) != 0x1)
                return fail(at, "an object's count that is no integer");
            const quint64 width = quint64(1) << (data_[at] & 0x0F);
            if (!fits(++at, width))
                return fail(at, "an object's count that runs past the objects");
            count = bigEndian(data_ + at, width);
            at += width;
        }
        o.at = at;
        o.count = count;
        o.wide = false;
        switch (kind) {
        case 0x0:
            if (count != 0x8 && count != 0x9)
                return fail(start, "a null, or a marker no property list uses");
            o.kind = Kind::Boolean;
            o.value = count == 0x9;
            return true;
        case 0x1: {
            const quint64 width = quint64(1) << count;
            if (!fits(at, width) || (width != 1 && width != 2 && width != 4 && width != 8 && width != 16))
                return fail(start, "an integer of a width no property list uses, or one that runs past the objects");
            o.kind = Kind::Integer;
            o.value = bigEndian(data_ + at, width);
            o.wide = width == 16;
            return true;
        }
        case 0x2:
        case 0x3: {
            const quint64 width = quint64(1) << count;
            if ((kind == 0x3 && width != 8) || (width != 4 && width != 8) || !fits(at, width))
                return fail(start, "a real or date of a width no property list uses, or one that runs past the objects");
            o.kind = kind == 0x2 ? Kind::Real : Kind::Date;
            if (width == 4) {
                const auto bits = quint32(bigEndian(data_ + at, 4));
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                o.real = f;
            } else {
                const quint64 bits = bigEndian(data_ + at, 8);
                std::memcpy(&o.real, &bits, sizeof o.real);
            }
            return true;
        }
        case 0x4:
        case 0x5:
            o.kind = kind == 0x4 ? Kind::Data : Kind::Ascii;
            return fits(at, count) || fail(start, "data or a string that runs past the objects");
        case 0x6:
            o.kind = Kind::Utf16;
            return (count > 0 && fits(at, count, 2)) ||
                   fail(start, "an empty UTF-16 string, or one that runs past the objects");
        case 0x8:
            o.kind = Kind::Uid;
            if (!fits(at, count + 1))
                return fail(start, "a UID that runs past the objects");
            o.value = bigEndian(data_ + at, count + 1);
            return o.value <= 0xFFFFFFFFu || fail(start, "a UID wider than 32 bits");
        case 0xA:
        case 0xC:
        case 0xD:
            o.kind = kind == 0xD ? Kind::Dictionary : Kind::Array;
            return fits(at, count) || fail(start, "a container that runs past the objects");
        default:
            return fail(start, "a marker no property list uses");
        }
    }

    // The object index a container's reference number i holds (for a
    // dictionary, its values follow its count keys); false when the reference
    // runs into the offset table or names no object.
    bool reference(const Object& container, quint64 i, quint64& index) const {
        if (!fits(container.at, i + 1, refWidth_))
            return fail(container.at + i * refWidth_, "a reference that runs into the offset table");
        const quint64 at = container.at + i * refWidth_;
        at_ = reference_ = at;
        index = bigEndian(data_ + at, refWidth_);
        return index < objects_ || fail(at, "a reference to no object");
    }

    const uchar* data() const { return data_; }

private:
    // Whether count units of width bytes from at lie among the objects, before
    // the offset table. Every position, count and width a list gives is
    // checked here, where nothing wraps: at is never past the table when a
    // length is taken from the room left.
    bool fits(quint64 at, quint64 count, quint64 width = 1) const {
        return at <= table_ && count <= (table_ - at) / width;
    }
    bool fail(quint64 offset, const char* why) const {
        fault_ = {offset, why};
        return false;
    }

    const uchar* data_ = nullptr;
    quint64 objects_ = 0, root_ = 0, table_ = 0, offsetWidth_ = 0, refWidth_ = 0;
    mutable Fault fault_;
    mutable quint64 at_ = 0, reference_ = 0;
};

// UTF-16 big-endian units to UTF-8 as libplist converts them, written at out
// (room for three bytes a unit): a lead surrogate waits for a trail surrogate
// however far away, a second lead drops both, an unpaired trail is dropped.
// Cut at the first NUL. Returns the end written.
char* utf8Of(const uchar* units, quint64 count, char* o) {
    bool lead = false;
    quint32 pending = 0;
    for (quint64 i = 0; i < count; ++i) {
        const quint32 c = quint32(units[2 * i]) << 8 | units[2 * i + 1];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (!lead)
                pending = 0x10000 + ((c & 0x3FF) << 10);
            lead = !lead;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (lead) {
                lead = false;
                const quint32 w = pending | (c & 0x3FF);
                *o++ = char(0xF0 | (w >> 18 & 0x7));
                *o++ = char(0x80 | (w >> 12 & 0x3F));
                *o++ = char(0x80 | (w >> 6 & 0x3F));
                *o++ = char(0x80 | (w & 0x3F));
            }
        } else if (c == 0) {
            break;
        } else if (c >= 0x800) {
            *o++ = char(0xE0 | c >> 12);
            *o++ = char(0x80 | (c >> 6 & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0x80) {
            *o++ = char(0xC0 | c >> 6);
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(c);
        }
    }
    return o;
}

// Bytes of text and data an object stands for (a UTF-16 unit at most three in UTF-8).
quint64 payload(const Object& o) {
    switch (o.kind) {
    case Kind::Data:
    case Kind::Ascii:
        return o.count;
    case Kind::Utf16:
        return 3 * o.count;
    default:
        return 0;
    }
}

bool isString(const Object& o) { return o.kind == Kind::Ascii || o.kind == Kind::Utf16; }

// What the two walks learn of each object, one word an object, so that a
// list of many small objects costs a few bytes more for each: whether it is
// open on the walk's path, whether it is a key that more than one entry
// references (or one entry read more than once), and what was learned of it
// once, which its low two bits name.
// The first walk notes a scalar's bytes of text and data and whether it is a
// string; the second notes, over a key's scalar note, where the key it read
// is kept.
//
// The words lie side by side for every object the offset table names while
// they cost no more than the list itself; past that, as where one `false`
// stands for millions of entries, only the objects met have one, filed by
// where they start: entries that name one object share its word, as they
// share all there is to know of it.
class ObjectNotes {
public:
    ObjectNotes(const Layout& list, quint64 listBytes) : list_(list) {
        if (list.objects() <= listBytes / sizeof(quint32))
            dense_.resize(list.objects(), 0);
    }

    bool onPath(quint64 i) const { return word(i) & kOnPath; }
    void setOnPath(quint64 i, bool on) { keep(i, on ? word(i) | kOnPath : word(i) & ~kOnPath); }
    bool shared(quint64 i) const { return word(i) & kShared; }
    void setShared(quint64 i) {
        if (!shared(i))
            keep(i, word(i) | kShared);
    }

    // A scalar's bytes and whether it is a string; false when not noted.
    bool scalar(quint64 i, quint64& bytes, bool& string) const {
        const quint32 w = word(i);
        if ((w & kWhat) != kScalar)
            return false;
        string = w & kString;
        bytes = (w & ~kFlags) >> 3;
        return true;
    }
    void noteScalar(quint64 i, quint64 bytes, bool string) {
        if (bytes < (quint64(1) << 27))
            note(i, kScalar | (string ? kString : 0) | quint32(bytes) << 3);
    }
    // Where a key is kept; -1 when not noted.
    qint64 key(quint64 i) const { return slot(i, kKey); }
    void noteKey(quint64 i, qsizetype at) { note(i, kKey | quint32(at) << 2); }

private:
    static constexpr quint32 kOnPath = 1u << 31, kShared = 1u << 30, kFlags = kOnPath | kShared;
    static constexpr quint32 kWhat = 3, kScalar = 1, kKey = 3, kString = 4;

    quint32 word(quint64 i) const { return dense_.empty() ? sparse_.value(list_.start(i)) : dense_[i]; }
    void keep(quint64 i, quint32 w) {
        if (dense_.empty())
            sparse_.insert(list_.start(i), w);
        else
            dense_[i] = w;
    }
    qint64 slot(quint64 i, quint32 what) const {
        const quint32 w = word(i);
        return (w & kWhat) == what ? qint64((w & ~kFlags) >> 2) : -1;
    }
    void note(quint64 i, quint32 w) { keep(i, (word(i) & kFlags) | w); }

    const Layout& list_;
    std::vector<quint32> dense_;      // by object index
    QHash<quint64, quint32> sparse_;  // ... or by the start of the objects met
};

// The entries of the list's containers as libplist reads them: a key
// before its value, each checked as libplist checks it before reading it.
class Entries {
public:
    Entries(const Layout& list, quint64 listBytes) : list_(list), notes_(list, listBytes) {}

    // For the first walk, entry i of container: its value's index and the
    // bytes of text and data of its key and value, and the value's object
    // when it is a container (else a scalar's). A scalar read once is not read
    // again. False with refused Circular for a container that holds itself,
    // else with Within for an entry libplist refuses.
    bool measure(const Object& container, quint64 i, quint64& index, Object& value, quint64& bytes,
                 PlistBound& refused) {
        quint64 keyIndex = 0;
        bytes = 0;
        if (!indexes(container, i, keyIndex, index, refused) ||
            (container.kind == Kind::Dictionary && !keyBytes(keyIndex, bytes)) || circular(index, refused))
            return false;
        quint64 known = 0;
        bool string = false;
        if (notes_.scalar(index, known, string)) {
            value = Object();  // a scalar
            bytes += known;
            return true;
        }
        if (!list_.object(index, value))
            return false;
        if (!value.isContainer())
            remember(index, value);
        bytes += payload(value);
        return true;
    }

    // For the second walk, over a list the first measured whole: entry i of
    // container, its value's index and object, and in a dictionary its key's index.
    void read(const Object& container, quint64 i, quint64& keyIndex, quint64& index, Object& value) const {
        if (container.kind == Kind::Dictionary) {
            list_.reference(container, i, keyIndex);
            list_.reference(container, container.count + i, index);
        } else {
            list_.reference(container, i, index);
        }
        list_.object(index, value);
    }

    ObjectNotes& notes() { return notes_; }
    const Fault& fault() const { return fault_.why ? fault_ : list_.fault(); }

private:
    bool indexes(const Object& container, quint64 i, quint64& keyIndex, quint64& index, PlistBound& refused) const {
        refused = PlistBound::Within;
        if (container.kind != Kind::Dictionary)
            return list_.reference(container, i, index);
        if (!list_.reference(container, i, keyIndex) || !list_.reference(container, container.count + i, index))
            return false;
        return !circular(keyIndex, refused);
    }
    bool circular(quint64 index, PlistBound& refused) const {
        if (notes_.onPath(index))
            refused = PlistBound::Circular;
        return notes_.onPath(index);
    }
    bool keyObject(quint64 index, Object& key) const {
        return list_.object(index, key) && (isString(key) || fault(key.at, "a dictionary key that is no string"));
    }
    // Adds the bytes of the key of index, which must be a string.
    bool keyBytes(quint64 index, quint64& bytes) {
        quint64 known = 0;
        bool string = false;
        if (notes_.scalar(index, known, string) && string) {
            notes_.setShared(index);
            bytes += known;
            return true;
        }
        Object key;
        if (!keyObject(index, key))
            return false;
        remember(index, key);
        bytes += payload(key);
        return true;
    }
    void remember(quint64 index, const Object& o) { notes_.noteScalar(index, payload(o), isString(o)); }
    bool fault(quint64 offset, const char* why) const {
        fault_ = {offset, why};
        return false;
    }

    const Layout& list_;
    ObjectNotes notes_;
    mutable Fault fault_;
};

// The first pass: what the tree would hold, measured depth first without
// recursion, each container walked wherever it is referenced, as the tree
// holds it. Every value the tree would hold is charged to the budget as the
// walk reaches it, so the work stops with the bounds and needs nothing kept
// of a container once walked. True when the list was measured whole within
// them; else read says why.
bool measure(const Layout& list, Entries& entries, quint64 listBytes, PlistRead& read) {
    PlistBudget budget;
    // A bound refuses the list at the reference that reaches past it (at the
    // root object when it is the root).
    const auto refusal = [&](PlistBound bound) {
        read.values = budget.values();
        read.refused = bound;
        if (bound == PlistBound::Within) {
            read.offset = qsizetype(entries.fault().offset);
            read.reason = QString::fromLatin1(entries.fault().why);
        } else {
            read.offset = qsizetype(list.lastReference());
            read.reason = plistBoundText(bound);
        }
        return false;
    };
    // Without sharing a tree holds each object at most once.
    const PlistBound tooMuch = list.objects() <= kMaxPlistValues && listBytes <= kMaxPlistBytes / 2
                                   ? PlistBound::TooManyValues
                                   : PlistBound::TooLarge;
    Object root;
    if (!list.object(list.root(), root))
        return refusal(PlistBound::Within);
    if (!budget.charge(1, payload(root)))
        return refusal(tooMuch);
    read.depth = root.isContainer() ? 1 : 0;
    if (!root.isContainer()) {
        read.values = budget.values();
        return true;
    }
    struct Frame {
        Object container;
        quint64 index;
        quint64 next = 0;  // the entry to read next
    };
    ObjectNotes& notes = entries.notes();
    std::vector<Frame> path{{root, list.root(), 0}};
    notes.setOnPath(list.root(), true);
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.container.count) {
            notes.setOnPath(top.index, false);
            path.pop_back();
            continue;
        }
        Object value;
        quint64 index = 0, bytes = 0;
        PlistBound refused = PlistBound::Within;
        if (!entries.measure(top.container, top.next++, index, value, bytes, refused))
            return refusal(refused);
        if (value.isContainer() && path.size() >= size_t(kMaxPlistDepth))
            return refusal(PlistBound::TooDeep);
        if (!budget.charge(top.container.kind == Kind::Dictionary ? 2 : 1, bytes))
            return refusal(tooMuch);
        if (value.isContainer()) {
            path.push_back({value, index, 0});
            notes.setOnPath(index, true);
            read.depth = std::max(read.depth, int(path.size()));
        }
    }
    read.values = budget.values();
    return true;
}

// The second pass, over a list measured whole: the tree, each shared object
// built anew wherever it is referenced, as libplist builds it, but that a
// key read once serves every dictionary that references it.
class Build {
public:
    Build(const Layout& list, Entries& entries) : list_(list), entries_(entries) {}

    PlistRef tree() {
        Object root;
        list_.object(list_.root(), root);
        add(root, {});
        struct Frame {
            Object container;
            quint64 next = 0;
        };
        std::vector<Frame> path;
        if (root.isContainer())
            path.push_back({root, 0});
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.next == top.container.count) {
                path.pop_back();
                tree_.close();
                continue;
            }
            Object value;
            quint64 keyIndex = 0, index = 0;
            entries_.read(top.container, top.next++, keyIndex, index, value);
            add(value, top.container.kind == Kind::Dictionary ? keyOf(keyIndex) : PlistRef());
            if (value.isContainer())
                path.push_back({value, 0});
        }
        return tree_.take();
    }

private:
    void add(const Object& o, PlistRef key) {
        if (o.isContainer())
            tree_.open(o.kind == Kind::Dictionary ? PlistKind::Dictionary : PlistKind::Array, std::move(key), qsizetype(o.count));
        else
            tree_.add(scalar(o), std::move(key));
    }

    PlistRef scalar(const Object& o) const {
        switch (o.kind) {
        case Kind::Boolean:
            return PlistValue::boolean(o.value != 0);
        case Kind::Integer:
            return PlistValue::integer(o.value, o.wide);
        case Kind::Real:
            return PlistValue::real(o.real);
        case Kind::Date:
            return PlistValue::date(o.real);
        case Kind::Data:
            return PlistValue::data(QByteArrayView(list_.data() + o.at, qsizetype(o.count)));
        case Kind::Ascii:
        case Kind::Utf16:
            return text(o, PlistKind::String);
        case Kind::Uid:
            return PlistValue::uid(o.value);
        case Kind::Array:
        case Kind::Dictionary:
            break;
        }
        return {};
    }

    PlistRef text(const Object& o, PlistKind kind) const {
        const uchar* p = list_.data() + o.at;
        if (o.kind == Kind::Ascii)
            return kind == PlistKind::Key ? PlistValue::key(QByteArrayView(p, qsizetype(o.count)))
                                          : PlistValue::string(QByteArrayView(p, qsizetype(o.count)));
        PlistRef node = PlistValue::bytesToFill(kind, qsizetype(3 * o.count));
        PlistValue::shrink(node, utf8Of(p, o.count, node->writable()) - node->writable());
        return node;
    }

    // The key of object index, read once however many dictionaries reference it.
    PlistRef keyOf(quint64 index) {
        ObjectNotes& notes = entries_.notes();
        if (const qint64 at = notes.key(index); at >= 0)
            return keys_[size_t(at)].take();
        Object key;
        list_.object(index, key);
        if (!notes.shared(index))
            return text(key, PlistKind::Key);
        keys_.emplace_back(text(key, PlistKind::Key));
        notes.noteKey(index, qsizetype(keys_.size() - 1));
        return keys_.back().take();
    }

    const Layout& list_;
    Entries& entries_;
    PlistTreeBuilder tree_;
    std::vector<PlistShares> keys_;  // those read more than once
};

}  // namespace

PlistRead readBinaryPlist(QByteArrayView bytes) {
    PlistRead read;
    Layout list;
    if (!list.read(bytes)) {
        read.offset = qsizetype(list.fault().offset);
        read.reason = QString::fromLatin1(list.fault().why);
        return read;
    }
    try {
        Entries entries(list, quint64(bytes.size()));
        if (measure(list, entries, quint64(bytes.size()), read))
            read.tree = Build(list, entries).tree();
    } catch (const std::bad_alloc&) {
        read.tree = {};
        read.refused = PlistBound::OutOfMemory;
        read.offset = qsizetype(list.at());
        read.reason = plistBoundText(read.refused);
    }
    return read;
}
