#include "PlistBounds.h"
#include "PlistText.h"

#include <QCoreApplication>

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A big-endian number of width bytes; of a wider field libplist reads the
// last 8 bytes, and so does this.
quint64 bigEndian(const uchar* p, quint64 width) {
    if (width > 8) {
        p += width - 8;
        width = 8;
    }
    quint64 v = 0;
    for (quint64 i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A binary list as libplist reads it: "bplist00", the objects, the offset
// table, and a 32-byte trailer (offset width at 6, reference width at 7,
// object count at 8, top object at 16, offset table position at 24). Each
// object starts with a marker: kind in the high half, count in the low half
// (0xF: an integer object with the count follows). Arrays (0xA) and sets
// (0xC) hold count references, dictionaries (0xD) count key references
// followed by count value references.
class BinaryList {
public:
    // False when libplist would refuse the trailer.
    bool read(const QByteArray& bytes) {
        size_ = quint64(bytes.size());
        if (size_ < 8 + 32)
            return false;
        data_ = reinterpret_cast<const uchar*>(bytes.constData());
        const uchar* trailer = data_ + size_ - 32;
        offsetWidth_ = trailer[6];
        refWidth_ = trailer[7];
        objects_ = bigEndian(trailer + 8, 8);
        root_ = bigEndian(trailer + 16, 8);
        table_ = bigEndian(trailer + 24, 8);
        return objects_ > 0 && offsetWidth_ > 0 && refWidth_ > 0 && root_ < objects_ && table_ >= 8 &&
               table_ < size_ - 32 && objects_ <= (size_ - 32 - table_) / offsetWidth_;
    }

    quint64 objects() const { return objects_; }
    quint64 root() const { return root_; }
    quint64 refWidth() const { return refWidth_; }
    quint64 refAt(quint64 at) const { return bigEndian(data_ + at, refWidth_); }

    // Where the references of object index begin and where the last one that
    // lies before the offset table ends; false for any object that is no
    // container, or one libplist gives up on before its first reference.
    bool references(quint64 index, quint64& begin, quint64& end) const {
        const quint64 at = bigEndian(data_ + table_ + index * offsetWidth_, offsetWidth_);
        if (at < 8 || at >= table_)
            return false;
        const int kind = data_[at] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return false;
        quint64 count = data_[at] & 0x0F;
        begin = at + 1;
        if (count == 0x0F) {
            if (begin >= table_ || (data_[begin] >> 4) != 0x1)
                return false;
            const quint64 width = quint64(1) << (data_[begin] & 0x0F);
            if (width > table_ - begin - 1)
                return false;
            count = bigEndian(data_ + begin + 1, width);
            begin += 1 + width;
        }
        const quint64 room = (table_ - begin) / refWidth_;
        const quint64 refs = kind == 0xD ? (count > room / 2 ? room : 2 * count) : std::min(count, room);
        end = begin + refs * refWidth_;
        return true;
    }

private:
    const uchar* data_ = nullptr;
    quint64 size_ = 0, objects_ = 0, root_ = 0, table_ = 0, offsetWidth_ = 0, refWidth_ = 0;
};

// Depth and unfolded size of the containers reachable from the top object,
// each container measured once (depth-first, an explicit path of at most
// maxDepth containers). A reference libplist would fail on (outside the
// objects, to a broken container) counts as one value: libplist stops there.
PlistBound binaryBound(const QByteArray& bytes, int maxDepth) {
    BinaryList list;
    quint64 begin = 0, end = 0;
    if (!list.read(bytes) || !list.references(list.root(), begin, end))
        return PlistBound::Within;

    constexpr quint16 kUnseen = 0, kOnPath = std::numeric_limits<quint16>::max();
    std::vector<quint16> depth(list.objects(), kUnseen);  // else the container's depth, >= 1
    std::vector<quint32> values(list.objects(), 0);
    struct Step {
        quint64 index, next, end;
        quint16 deepest = 0;  // of the children measured so far
        quint32 values = 1;   // itself and the children measured so far
    };
    const auto most = quint32(std::min<quint64>(kMaxPlistValues, quint64(bytes.size()) * kPlistValuesPerByte));
    std::vector<Step> path;
    path.reserve(size_t(maxDepth));
    path.push_back({list.root(), begin, end});
    depth[list.root()] = kOnPath;
    auto addChild = [most](Step& s, quint16 childDepth, quint32 childValues) {
        s.deepest = std::max(s.deepest, childDepth);
        s.values = quint32(std::min<quint64>(quint64(s.values) + childValues, most + 1ull));
    };
    while (!path.empty()) {
        Step& top = path.back();
        if (top.next < top.end) {
            const quint64 child = list.refAt(top.next);
            top.next += list.refWidth();
            if (child >= list.objects()) {
                addChild(top, 0, 1);
            } else if (depth[child] == kOnPath) {
                return PlistBound::Circular;
            } else if (depth[child] != kUnseen) {
                addChild(top, depth[child], values[child]);
            } else if (!list.references(child, begin, end)) {
                addChild(top, 0, 1);
            } else if (path.size() >= size_t(maxDepth)) {
                return PlistBound::TooDeep;
            } else {
                depth[child] = kOnPath;
                path.push_back({child, begin, end});
            }
            continue;
        }
        // A container measured before may make a path longer than the one walked.
        if (top.deepest + 1 > maxDepth)
            return PlistBound::TooDeep;
        if (top.values > most)
            return PlistBound::TooManyValues;
        const Step done = top;
        path.pop_back();
        depth[done.index] = quint16(done.deepest + 1);
        values[done.index] = done.values;
        if (!path.empty())
            addChild(path.back(), depth[done.index], done.values);
    }
    return PlistBound::Within;
}

// XML tokenized the way libplist's reader tokenizes it: a container's start
// tag counts and its end tag uncounts only where libplist reads markup, not
// inside a comment, a CDATA section, a processing instruction, a document
// type, a quoted attribute value or the text of a value element (libplist
// skips markup there, or refuses the list). Where the two could differ the
// count errs high.
class XmlScan {
public:
    explicit XmlScan(const QByteArray& bytes) : text_(bytes.constData()), size_(bytes.size()) {}

    PlistBound bound(int maxDepth) {
        int depth = 0, floor = 0;
        for (qsizetype at = find("<", 0); at < size_; at = find("<", at)) {
            if (startsAt(at, "<!--")) {
                at = after("-->", at + 4);
            } else if (startsAt(at, "<![CDATA[")) {
                at = after("]]>", at + 9);
            } else if (startsAt(at, "<?")) {
                at = afterQuoted("?>", at + 2);
            } else if (startsAt(at, "<!DOCTYPE")) {
                const qsizetype open = findQuoted("[>", at + 9);
                at = open < size_ && text_[open] == '[' ? afterQuoted("]>", open + 1) : open + 1;
            } else if (startsAt(at, "<!")) {
                at = afterQuoted(">", at + 2);
            } else {
                const bool closing = at + 1 < size_ && text_[at + 1] == '/';
                const qsizetype nameAt = at + (closing ? 2 : 1);
                const qsizetype nameEnd = findAny(" \t\r\n<>", nameAt);
                const QByteArray name = QByteArray::fromRawData(text_ + nameAt, nameEnd - nameAt);
                const qsizetype close = findQuoted("<>", nameEnd);
                const bool selfClosed = close < size_ && text_[close] == '>' && text_[close - 1] == '/';
                at = close < size_ && text_[close] == '>' ? close + 1 : close;
                if (selfClosed) {
                    // An empty container is a level of its own, nesting nothing; but
                    // libplist puts whatever follows an empty top container into it.
                    const QByteArray bare = name.endsWith('/') ? name.chopped(1) : name;
                    if (!closing && isContainer(bare)) {
                        if (depth == 0)
                            depth = floor = 1;
                        else if (depth + 1 > maxDepth)
                            return PlistBound::TooDeep;
                    }
                    continue;
                }
                if (closing) {
                    if (isContainer(name))
                        depth = std::max(floor, depth - 1);
                } else if (isContainer(name)) {
                    if (++depth > maxDepth)
                        return PlistBound::TooDeep;
                } else if (isValue(name)) {
                    // Older libplist readers pass quoted runs in the text of <true> and <false>.
                    at = valueEnd(at, name == "true" || name == "false");
                }
            }
        }
        return PlistBound::Within;
    }

private:
    static bool isContainer(const QByteArray& name) { return name == "array" || name == "dict"; }
    static bool isValue(const QByteArray& name) {
        for (const char* value : {"key", "string", "data", "date", "integer", "real", "true", "false"})
            if (name == value)
                return true;
        return false;
    }

    bool startsAt(qsizetype at, const char* s) const {
        const auto n = qsizetype(std::strlen(s));
        return size_ - at >= n && std::memcmp(text_ + at, s, size_t(n)) == 0;
    }
    // The first position of s at or after from; size_ when there is none.
    qsizetype find(const char* s, qsizetype from) const {
        const qsizetype at = QByteArrayView(text_, size_).indexOf(QByteArrayView(s), std::min(from, size_));
        return at < 0 ? size_ : at;
    }
    qsizetype after(const char* s, qsizetype from) const {
        return std::min(size_, find(s, from) + qsizetype(std::strlen(s)));
    }
    qsizetype findAny(const char* chars, qsizetype from) const {
        for (qsizetype at = from; at < size_; ++at)
            if (std::strchr(chars, text_[at]) && text_[at] != '\0')
                return at;
        return size_;
    }
    // The first of chars at or after from, double-quoted runs passed over.
    qsizetype findQuoted(const char* chars, qsizetype from) const {
        for (qsizetype at = from; at < size_; ++at) {
            if (text_[at] == '"')
                at = find("\"", at + 1);
            else if (std::strchr(chars, text_[at]) && text_[at] != '\0')
                return at;
        }
        return size_;
    }
    // Past s at or after from, double-quoted runs passed over.
    qsizetype afterQuoted(const char* s, qsizetype from) const {
        for (qsizetype at = from; at < size_; ++at) {
            if (text_[at] == '"')
                at = find("\"", at + 1);
            else if (startsAt(at, s))
                return at + qsizetype(std::strlen(s));
        }
        return size_;
    }
    // The text of a value element ends at the first end tag outside its
    // comments and CDATA sections (and quoted runs, when asked).
    qsizetype valueEnd(qsizetype from, bool quoted) const {
        for (qsizetype at = from; at < size_;) {
            if (quoted && text_[at] == '"')
                at = find("\"", at + 1) + 1;
            else if (startsAt(at, "<!--"))
                at = after("-->", at + 4);
            else if (startsAt(at, "<![CDATA["))
                at = after("]]>", at + 9);
            else if (startsAt(at, "</"))
                return at;
            else
                ++at;
        }
        return size_;
    }

    const char* text_;
    qsizetype size_;
};

}  // namespace

PlistBound plistBound(const QByteArray& bytes, int maxDepth) {
    return bytes.startsWith("bplist00") ? binaryBound(bytes, maxDepth) : XmlScan(bytes).bound(maxDepth);
}

QString plistBoundText(PlistBound bound) {
    switch (bound) {
    case PlistBound::Within:
        return {};
    case PlistBound::TooDeep:
        return QCoreApplication::translate("PlistBounds", "The property list nests deeper than %1 levels.")
            .arg(kMaxPlistDepth);
    case PlistBound::TooManyValues:
        return QCoreApplication::translate("PlistBounds", "The property list refers to its parts so often that "
                                                          "reading it would take too much memory.");
    case PlistBound::Circular:
        return QCoreApplication::translate("PlistBounds", "The property list contains itself.");
    }
    return {};
}

void* plistParsed(const QByteArray& bytes) {
    if (bytes.isEmpty() || quint64(bytes.size()) > std::numeric_limits<uint32_t>::max() ||
        plistBound(bytes) != PlistBound::Within)
        return nullptr;
    plist_t n = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &n);
    return plistCleaned(n, bytes);
}
