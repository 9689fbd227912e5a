#include "XmlPlistValues.h"

#include "core/epochtime.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>

namespace {

// Where a decoder writes: memory (char*), or a count of the bytes it would
// write, to learn a value's size before it is made.
struct ByteCount {
    qsizetype bytes = 0;
    ByteCount& operator*() { return *this; }
    ByteCount& operator++(int) {
        ++bytes;
        return *this;
    }
    void operator=(char) {}
};

void put(char*& out, QByteArrayView run) {
    std::memcpy(out, run.data(), size_t(run.size()));
    out += run.size();
}
void put(ByteCount& out, QByteArrayView run) { out.bytes += run.size(); }

// libplist's decoding of the references of a run of text, appended at out:
// the five named entities, matched by how the name begins, and character
// references of up to eight characters. False for any other.
template <typename Out>
bool unescapeInto(QByteArrayView text, Out& out) {
    qsizetype i = 0;
    // The last character is never looked at: a reference needs two.
    for (; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            *out++ = text[i];
            continue;
        }
        const qsizetype semicolon = text.indexOf(';', i);
        if (semicolon < 0 || semicolon == i + 1)
            return false;
        const QByteArrayView name(text.data() + i + 1, semicolon - i - 1);
        if (name.startsWith("amp")) {
            *out++ = '&';
        } else if (name.startsWith("apos")) {
            *out++ = '\'';
        } else if (name.startsWith("quot")) {
            *out++ = '"';
        } else if (name.startsWith("lt")) {
            *out++ = '<';
        } else if (name.startsWith("gt")) {
            *out++ = '>';
        } else if (name.startsWith('#')) {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            if (name.size() > 8 || name.size() < (hex ? 3 : 2))
                return false;
            // The digits end at the semicolon, which strtoull stops at.
            char* end = nullptr;
            const quint64 c = std::strtoull(name.data() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            if (c == 0 || c > 0x10FFFF || end != name.data() + name.size())
                return false;
            if (c >= 0x10000) {
                *out++ = char(0xF0 | (c >> 18 & 0x7));
                *out++ = char(0x80 | (c >> 12 & 0x3F));
                *out++ = char(0x80 | (c >> 6 & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0x800) {
                *out++ = char(0xE0 | (c >> 12 & 0xF));
                *out++ = char(0x80 | (c >> 6 & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0x80) {
                *out++ = char(0xC0 | (c >> 6 & 0x1F));
                *out++ = char(0x80 | (c & 0x3F));
            } else {
                *out++ = char(c);
            }
        } else {
            return false;
        }
        i = semicolon;
    }
    if (i < text.size())
        *out++ = text[i];
    return true;
}

// Hands take(run, isCdata) the runs of text and CDATA of a value's content
// (the well-formed bytes between its tags) as libplist gathers them: a
// comment ends a run, and libplist keeps the run before a comment even when
// it is empty. False for content libplist refuses (a processing instruction),
// or when take refuses a run.
template <typename Take>
bool forEachRun(QByteArrayView content, bool skipBlanks, Take&& take) {
    qsizetype at = 0;
    if (skipBlanks)
        while (at < content.size() && isXmlBlank(content[at]))
            ++at;
    for (;;) {
        const qsizetype from = at;
        const qsizetype markup = content.indexOf('<', at);
        if (markup < 0)
            return from == content.size() || take(content.sliced(from), false);
        const QByteArrayView rest = content.sliced(markup);
        if (rest.startsWith("<!--")) {
            const qsizetype end = content.indexOf("-->", markup + 4);
            if (end < 0 || !take(content.sliced(from, markup - from), false))
                return false;
            at = end + 3;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = content.indexOf("]]>", markup + 9);
            if (end < 0 || (markup > from && !take(content.sliced(from, markup - from), false)) ||
                !take(content.sliced(markup + 9, end - markup - 9), true))
                return false;
            at = end + 3;
        } else {
            return false;
        }
    }
}

// The runs joined as written, and the first one's length (-1: no run at all).
struct Joined {
    QByteArray text;
    qsizetype first = -1;
};

bool join(QByteArrayView content, Joined& joined) {
    return forEachRun(content, true, [&](QByteArrayView run, bool) {
        if (joined.first < 0)
            joined.first = run.size();
        joined.text += run;
        return true;
    });
}

// The text of a number as libplist reads it, as a C string: the content
// itself when it is one run (the '<' of the end tag ends it as a NUL would),
// else the runs joined into storage; null for content libplist refuses.
const char* numberText(QByteArrayView content, Joined& storage) {
    if (content.isNull())
        return "";
    if (!content.contains('<')) {
        const char* p = content.data();
        while (isXmlBlank(*p))
            ++p;
        return p;
    }
    return join(content, storage) ? storage.text.constData() : nullptr;
}

// Blanks and comments only.
bool isBlankContent(QByteArrayView content) {
    return forEachRun(content, true, [](QByteArrayView run, bool cdata) {
        return !cdata && std::all_of(run.begin(), run.end(), isXmlBlank);
    });
}

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// libplist's base64 into out, which has room for text.size() / 4 * 3 bytes:
// blanks and characters outside the alphabet skipped, each group of four
// giving up to three bytes ('=' gives none). Returns the end written.
template <typename Out>
Out base64Into(QByteArrayView text, Out out) {
    static constexpr auto kValues = [] {
        std::array<signed char, 256> v{};
        v.fill(-1);  // skipped
        for (int c = 0; c < 26; ++c) {
            v['A' + c] = char(c);
            v['a' + c] = char(26 + c);
        }
        for (int c = 0; c < 10; ++c)
            v['0' + c] = char(52 + c);
        v['+'] = 62;
        v['/'] = 63;
        v['='] = -2;
        return v;
    }();
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const uchar* const end = p + text.size();
    int group[4];
    int n = 0;
    while (p < end) {
        // Four letters of the alphabet in a row, as most of a value is.
        if (n == 0 && end - p >= 4) {
            const int a = kValues[p[0]], b = kValues[p[1]], c = kValues[p[2]], d = kValues[p[3]];
            if ((a | b | c | d) >= 0) {
                *out++ = char((a << 2) + (b >> 4));
                *out++ = char((b << 4) + (c >> 2));
                *out++ = char((c << 6) + d);
                p += 4;
                continue;
            }
        }
        const int v = kValues[*p++];
        if (v == -1)
            continue;
        group[n++] = v;
        if (n < 4)
            continue;
        n = 0;
        if (group[0] >= 0 && group[1] >= 0)
            *out++ = char((group[0] << 2) + (group[1] >> 4));
        if (group[1] >= 0 && group[2] >= 0)
            *out++ = char((group[1] << 4) + (group[2] >> 2));
        if (group[2] >= 0 && group[3] >= 0)
            *out++ = char((group[2] << 6) + group[3]);
    }
    return out;
}

// The text of content, not plain, with its references decoded, at out; false
// for content libplist refuses.
template <typename Out>
bool decodeText(QByteArrayView content, Out& out) {
    return forEachRun(content, false, [&](QByteArrayView run, bool cdata) {
        if (cdata || !run.contains('&')) {
            put(out, run);
            return true;
        }
        return unescapeInto(run, out);
    });
}

// A string or key of the content's text with its references decoded; null
// for content libplist refuses.
PlistRef textNode(PlistKind kind, QByteArrayView content, bool plain) {
    if (plain)
        return kind == PlistKind::Key ? PlistValue::key(content) : PlistValue::string(content);
    // Decoding only ever shortens the text.
    PlistRef node = PlistValue::bytesToFill(kind, content.size());
    char* const begin = node->writable();
    char* out = begin;
    if (!decodeText(content, out))
        return {};
    PlistValue::shrink(node, out - begin);
    return node;
}

// The first run of data's content, which alone libplist decodes; false for
// content libplist refuses.
bool firstRun(QByteArrayView content, QByteArrayView& first) {
    bool any = false;
    return forEachRun(content, true, [&](QByteArrayView run, bool) {
        if (!any)
            first = run;
        any = true;
        return true;
    });
}

}  // namespace

XmlPlistElement xmlPlistElementNamed(QByteArrayView name) {
    static constexpr std::pair<QByteArrayView, XmlPlistElement> kNames[] = {
        {"plist", XmlPlistElement::Plist},     {"array", XmlPlistElement::Array},
        {"dict", XmlPlistElement::Dictionary}, {"key", XmlPlistElement::Key},
        {"string", XmlPlistElement::String},   {"integer", XmlPlistElement::Integer},
        {"real", XmlPlistElement::Real},       {"date", XmlPlistElement::Date},
        {"data", XmlPlistElement::Data},       {"true", XmlPlistElement::True},
        {"false", XmlPlistElement::False},
    };
    for (const auto& [text, element] : kNames)
        if (name == text)
            return element;
    return XmlPlistElement::Other;
}

PlistRef xmlPlistValue(XmlPlistElement element, QByteArrayView content, bool selfClosed, bool plain) {
    switch (element) {
    case XmlPlistElement::Key:
        return textNode(PlistKind::Key, content, plain);
    case XmlPlistElement::True:
    case XmlPlistElement::False:
        return isBlankContent(content) ? PlistValue::boolean(element == XmlPlistElement::True) : PlistRef();
    case XmlPlistElement::String:
        return textNode(PlistKind::String, content, plain);
    case XmlPlistElement::Integer: {
        Joined joined;
        const char* s = numberText(content, joined);
        if (!s)
            return {};
        const bool negative = *s == '-';
        if (*s == '-' || *s == '+')
            ++s;
        quint64 value = std::strtoull(s, nullptr, 0);
        const bool wide = !negative && value > quint64(std::numeric_limits<qint64>::max());
        if (negative)
            value = 0 - value;
        return PlistValue::integer(value, wide);
    }
    case XmlPlistElement::Real: {
        Joined joined;
        const char* s = numberText(content, joined);
        if (!s)
            return {};
        return PlistValue::real(strtod_l(s, nullptr, cLocale()));
    }
    case XmlPlistElement::Date: {
        if (selfClosed)
            return PlistValue::date(0);
        Joined joined;
        if (!join(content, joined))
            return {};
        qint64 seconds = 0;
        if (joined.text.size() >= 11 && joined.text.size() < 32) {
            // Only the first run is read, as libplist ends the text there.
            const QByteArray first = joined.text.left(joined.first);
            tm fields{};
            strptime(first.constData(), "%Y-%m-%dT%H:%M:%SZ", &fields);
            fields.tm_isdst = 0;
            seconds = timegm(&fields);
        }
        return PlistValue::date(double(seconds - epochtime::kAppleEpoch));
    }
    case XmlPlistElement::Data: {
        QByteArrayView first;
        if (!firstRun(content, first))
            return {};
        PlistRef node = PlistValue::bytesToFill(PlistKind::Data, first.size() / 4 * 3);
        PlistValue::shrink(node, base64Into(first, node->writable()) - node->writable());
        return node;
    }
    case XmlPlistElement::Plist:
    case XmlPlistElement::Array:
    case XmlPlistElement::Dictionary:
    case XmlPlistElement::Other:
        break;
    }
    return {};
}


qsizetype xmlPlistValueSize(XmlPlistElement element, QByteArrayView content, bool plain) {
    switch (element) {
    case XmlPlistElement::Key:
    case XmlPlistElement::String: {
        if (plain)
            return content.size();
        ByteCount out;
        return decodeText(content, out) ? out.bytes : -1;
    }
    case XmlPlistElement::Data: {
        QByteArrayView first;
        return firstRun(content, first) ? base64Into(first, ByteCount()).bytes : -1;
    }
    default:
        return 0;
    }
}
