#include "PlistBounds.h"
#include "BinaryPlistLayout.h"
#include "PlistText.h"

#include <QCoreApplication>

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Where the references of the container at `at` begin and where the last
// one that lies before the offset table ends; false for an object that is no
// container, or one libplist gives up on before its first reference.
bool references(const BinaryPlistLayout& list, quint64 at, quint64& begin, quint64& end) {
    const int kind = list.kindAt(at);
    quint64 count = 0;
    if ((kind != 0xA && kind != 0xC && kind != 0xD) || !list.countAt(at, count, begin))
        return false;
    const quint64 room = (list.objectsEnd() - begin) / list.refWidth();
    const quint64 refs = kind == 0xD ? (count > room / 2 ? room : 2 * count) : std::min(count, room);
    end = begin + refs * list.refWidth();
    return true;
}

// Depth and unfolded size of the containers reachable from the top object,
// each container measured once (depth-first, an explicit path of at most
// maxDepth containers). A reference libplist would fail on (outside the
// objects, to a broken container) counts as one value: libplist stops there.
PlistBound binaryBound(const QByteArray& bytes, int maxDepth) {
    BinaryPlistLayout list;
    const quint64 top = list.read(bytes) ? list.objectAt(list.root()) : 0;
    quint64 begin = 0, end = 0;
    if (top == 0 || !references(list, top, begin, end))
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
            } else if (const quint64 at = list.objectAt(child); at == 0 || !references(list, at, begin, end)) {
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
                at = afterUnquoted("?>", at + 2);
            } else if (startsAt(at, "<!DOCTYPE")) {
                const qsizetype open = findAnyUnquoted("[>", at + 9);
                at = open < size_ && text_[open] == '[' ? afterUnquoted("]>", open + 1) : open + 1;
            } else if (startsAt(at, "<!")) {
                at = afterUnquoted(">", at + 2);
            } else {
                const bool closing = at + 1 < size_ && text_[at + 1] == '/';
                const qsizetype nameAt = at + (closing ? 2 : 1);
                const qsizetype nameEnd = findAny(" \t\r\n<>", nameAt);
                const QByteArray name = QByteArray::fromRawData(text_ + nameAt, nameEnd - nameAt);
                const qsizetype close = findAnyUnquoted("<>", nameEnd);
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
    // The first position at or after from where found holds, double-quoted
    // runs passed over; size_ when there is none.
    template <class Found>
    qsizetype findUnquoted(qsizetype from, Found found) const {
        for (qsizetype at = from; at < size_; ++at) {
            if (text_[at] == '"')
                at = find("\"", at + 1);
            else if (found(at))
                return at;
        }
        return size_;
    }
    qsizetype findAnyUnquoted(const char* chars, qsizetype from) const {
        return findUnquoted(from, [&](qsizetype at) { return text_[at] != '\0' && std::strchr(chars, text_[at]); });
    }
    // Past s at or after from, double-quoted runs passed over.
    qsizetype afterUnquoted(const char* s, qsizetype from) const {
        const qsizetype at = findUnquoted(from, [&](qsizetype a) { return startsAt(a, s); });
        return std::min(size_, at + qsizetype(std::strlen(s)));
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
