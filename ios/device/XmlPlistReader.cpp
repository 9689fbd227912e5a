#include "XmlPlistReader.h"

#include "PlistReader.h"
#include "PlistTreeBuilder.h"
#include "XmlPlistValues.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Attributes of one tag: a property list gives one, <plist>'s version, and
// any name given twice must be found among them.
constexpr size_t kMaxAttributes = 64;

using Element = XmlPlistElement;

// Names as XML spells them; any byte of a multi-byte character counts as a
// letter, which reads every name XML allows (the text is UTF-8 by then).
bool isNameStart(uchar c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool isNameChar(uchar c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Whether the XML declaration may give value to its version (which 0),
// encoding (1) or standalone (2).
bool isDeclarationValue(int which, QByteArrayView value) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    const auto allFrom = [&](qsizetype from, auto ok) { return std::all_of(value.begin() + from, value.end(), ok); };
    switch (which) {
    case 0:
        return value.size() > 2 && value.startsWith("1.") && allFrom(2, digit);
    case 1:
        return !value.isEmpty() && letter(value[0]) &&
               allFrom(1, [&](char c) { return letter(c) || digit(c) || c == '.' || c == '_' || c == '-'; });
    default:
        return value == "yes" || value == "no";
    }
}

// The text of a document: the offset of the first byte before its first NUL
// that is not part of well-formed UTF-8, or -1 and the size up to that NUL.
struct Utf8Text {
    qsizetype size = 0;
    qsizetype bad = -1;
};

// One pass over the bytes, eight at a time while they are ASCII without a NUL.
Utf8Text utf8TextOf(QByteArrayView bytes) {
    const auto* const begin = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = begin + bytes.size();
    constexpr quint64 kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const uchar* p = begin;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (((word | ((word - kOnes) & ~word)) & kHighs) == 0) {
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c == 0)
            break;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and
        // code points past U+10FFFF; a NUL is no continuation byte.
        int more = 0;
        uchar low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        bool whole = more > 0 && end - p > more && p[1] >= low && p[1] <= high;
        for (int i = 2; whole && i <= more; ++i)
            whole = (p[i] & 0xC0) == 0x80;
        if (!whole)
            return {0, p - begin};
        p += more + 1;
    }
    return {p - begin, -1};
}

// The end of a reference that starts at amp ('&') as XML allows it in a
// document that declares no entities: one of the five named ones, or a
// character XML allows; null for any other.
const char* referenceEnd(const char* amp, const char* end) {
    const char* p = amp + 1;
    if (p < end && *p == '#') {
        const bool hex = ++p < end && *p == 'x';
        if (hex)
            ++p;
        const char* digits = p;
        quint32 c = 0;
        for (; p < end; ++p) {
            const int d = *p >= '0' && *p <= '9'                  ? *p - '0'
                          : hex && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f' ? (*p | 0x20) - 'a' + 10
                                                                            : -1;
            if (d < 0)
                break;
            c = std::min<quint32>(c * (hex ? 16 : 10) + quint32(d), 0x110000);
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        return p > digits && p < end && *p == ';' && allowed ? p + 1 : nullptr;
    }
    for (const QByteArrayView name : {"amp;", "lt;", "gt;", "apos;", "quot;"})
        if (QByteArrayView(p, end - p).startsWith(name))
            return p + name.size();
    return nullptr;
}

class XmlReader {
public:
    explicit XmlReader(QByteArrayView text)
        : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

    PlistRead read() {
        bool whole = false;
        try {
            whole = document();
        } catch (const std::bad_alloc&) {
            refused_ = PlistBound::OutOfMemory;
        }
        PlistRead read;
        read.refused = refused_;
        read.values = budget_.values();
        read.depth = deepest_;
        if (whole) {
            read.tree = tree_.take();
        } else {
            read.offset = at_ - begin_;
            read.reason = refused_ != PlistBound::Within ? plistBoundText(refused_) : QString::fromLatin1(why_);
        }
        return read;
    }

private:
    struct Open {
        explicit Open(Element element) : element(element) {}
        Element element;
        int values = 0;        // of <plist>
        bool keyRead = false;  // a dictionary's key waits for its value
        PlistRef key;          // ... this one
    };

    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    bool refuse(PlistBound bound) {
        refused_ = bound;
        return false;
    }

    bool startsWith(QByteArrayView s) const { return QByteArrayView(at_, end_ - at_).startsWith(s); }
    bool skipBlanks() {
        const char* from = at_;
        while (at_ < end_ && isXmlBlank(*at_))
            ++at_;
        return at_ > from;
    }
    QByteArrayView name() {
        const char* from = at_;
        if (at_ < end_ && isNameStart(uchar(*at_)))
            while (++at_ < end_ && isNameChar(uchar(*at_))) {
            }
        return QByteArrayView(from, at_ - from);
    }
    // Moves past the first s from here, false when there is none.
    bool skipPast(QByteArrayView s) {
        const qsizetype found = QByteArrayView(at_, end_ - at_).indexOf(s);
        if (found < 0)
            return false;
        at_ += found + s.size();
        return true;
    }
    // A quoted literal; its text in value.
    bool literal(QByteArrayView* value = nullptr) {
        if (at_ == end_ || (*at_ != '"' && *at_ != '\''))
            return fail("a quoted value was expected");
        const auto* close = static_cast<const char*>(std::memchr(at_ + 1, *at_, size_t(end_ - at_ - 1)));
        if (!close)
            return fail("the document ends inside a quoted value");
        if (value)
            *value = QByteArrayView(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        return true;
    }
    // The references of text [from, to) as XML allows them; referenced says
    // whether there was one.
    bool references(const char* from, const char* to, bool* referenced = nullptr) {
        for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '&', size_t(to - p))));) {
            if (referenced)
                *referenced = true;
            const char* amp = p;
            p = referenceEnd(amp, to);
            if (!p) {
                at_ = amp;
                return fail("a reference that is neither a character nor one of XML's five entities");
            }
        }
        return true;
    }

    // A comment or an instruction at at_, read past: Read, Neither when it is
    // neither, Failed when it is not well-formed.
    enum class Misc { Read, Neither, Failed };
    Misc misc() {
        if (startsWith("<!--"))
            return comment() ? Misc::Read : Misc::Failed;
        if (startsWith("<?"))
            return instruction() ? Misc::Read : Misc::Failed;
        return Misc::Neither;
    }

    // "<!--" at at_.
    bool comment() {
        at_ += 4;
        // "--" may only end a comment.
        if (!skipPast("--"))
            return fail("the document ends inside a comment");
        if (at_ == end_ || *at_ != '>')
            return fail("a comment holds \"--\"");
        ++at_;
        return true;
    }

    // "<?" at at_; the declaration at the very start is read apart.
    bool instruction() {
        at_ += 2;
        const QByteArrayView target = name();
        if (target.isEmpty() || target.compare("xml", Qt::CaseInsensitive) == 0)
            return fail("an instruction without a target, or a declaration past the start");
        if (startsWith("?>")) {
            at_ += 2;
            return true;
        }
        if (!skipBlanks())
            return fail("an instruction's target runs into its text");
        return skipPast("?>") || fail("the document ends inside an instruction");
    }

    // "<?xml" and a blank at the start: version, then encoding and standalone
    // if given. The text is read as UTF-8 whatever the encoding names.
    bool declaration() {
        at_ += 5;
        static constexpr QByteArrayView kNames[] = {"version", "encoding", "standalone"};
        int next = 0;
        for (;;) {
            const bool blank = skipBlanks();
            if (startsWith("?>")) {
                at_ += 2;
                return next > 0 || fail("a declaration without its version");
            }
            const QByteArrayView pseudo = name();
            int which = next;
            while (which < 3 && pseudo != kNames[which])
                ++which;
            if (!blank || which == 3 || (next == 0 && which != 0))
                return fail("a declaration holds what XML does not allow there");
            skipBlanks();
            if (at_ == end_ || *at_++ != '=')
                return fail("a declaration holds what XML does not allow there");
            skipBlanks();
            QByteArrayView value;
            if (!literal(&value))
                return false;
            if (!isDeclarationValue(which, value))
                return fail("a declaration holds what XML does not allow there");
            next = which + 1;
        }
    }

    // "<!DOCTYPE" at at_: a name, an external identifier and an internal
    // subset that declares no entities, each if given.
    bool documentType() {
        at_ += 9;
        if (!skipBlanks() || name().isEmpty())
            return fail("a document type without its name");
        const bool blank = skipBlanks();
        const bool pub = startsWith("PUBLIC");
        if (blank && (pub || startsWith("SYSTEM"))) {
            at_ += 6;
            if (!skipBlanks() || !literal() || (pub && (!skipBlanks() || !literal())))
                return fail("a document type's identifier holds what XML does not allow there");
            skipBlanks();
        }
        if (at_ < end_ && *at_ == '[') {
            ++at_;
            if (!internalSubset())
                return false;
            skipBlanks();
        }
        if (at_ == end_ || *at_ != '>')
            return fail("a document type holds what XML does not allow there");
        ++at_;
        return true;
    }

    bool internalSubset() {
        for (;;) {
            skipBlanks();
            if (at_ == end_)
                return fail("the document ends inside its document type");
            if (*at_ == ']') {
                ++at_;
                return true;
            }
            if (const Misc m = misc(); m != Misc::Neither) {
                if (m == Misc::Failed)
                    return false;
            } else if (startsWith("<!ENTITY")) {
                return fail("a document type that declares entities of its own");
            } else if (startsWith("<!ELEMENT") || startsWith("<!ATTLIST") || startsWith("<!NOTATION")) {
                // Up to its '>', past quoted defaults that may hold one.
                for (++at_;;) {
                    while (at_ < end_ && *at_ != '>' && *at_ != '"' && *at_ != '\'' && *at_ != '<')
                        ++at_;
                    if (at_ == end_ || *at_ == '<')
                        return fail("a declaration of the document type runs on");
                    if (*at_ == '>')
                        break;
                    if (!literal())
                        return false;
                }
                ++at_;
            } else if (*at_ == '%') {
                // A reference to a parameter entity, which no declaration here defines.
                ++at_;
                if (name().isEmpty() || at_ == end_ || *at_++ != ';')
                    return fail("a document type holds what XML does not allow there");
            } else {
                return fail("a document type holds what XML does not allow there");
            }
        }
    }

    // "<" and a name at at_: the tag up to its '>'.
    bool startTag(Element& element, bool& selfClosed) {
        ++at_;
        const QByteArrayView tag = name();
        element = xmlPlistElementNamed(tag);
        attributes_.clear();
        for (;;) {
            const bool blank = skipBlanks();
            if (at_ == end_)
                return fail("the document ends inside a tag");
            if (*at_ == '>' || startsWith("/>")) {
                selfClosed = *at_ == '/';
                at_ += selfClosed ? 2 : 1;
                break;
            }
            const QByteArrayView attribute = name();
            if (!blank || attribute.isEmpty())
                return fail("a tag holds what XML does not allow there");
            if (attributes_.size() == kMaxAttributes)
                return fail("a tag with more attributes than any property list gives");
            if (std::find(attributes_.begin(), attributes_.end(), attribute) != attributes_.end())
                return fail("a tag gives an attribute twice");
            attributes_.push_back(attribute);
            skipBlanks();
            if (at_ == end_ || *at_++ != '=')
                return fail("an attribute without its value");
            skipBlanks();
            QByteArrayView value;
            if (!literal(&value))
                return false;
            if (value.contains('<'))
                return fail("an attribute's value holds '<'");
            if (!references(value.data(), value.data() + value.size()))
                return false;
        }
        if (element == Element::Other) {
            at_ = tag.data();
            return fail("an element that no property list holds");
        }
        return true;
    }

    // "</" at at_: the end tag of element.
    bool endTag(Element element) {
        at_ += 2;
        const char* tag = at_;
        if (xmlPlistElementNamed(name()) != element) {
            at_ = tag;
            return fail("an end tag that does not close the element open");
        }
        skipBlanks();
        if (at_ == end_ || *at_ != '>')
            return fail("an end tag holds what XML does not allow there");
        ++at_;
        return true;
    }

    // Right after the start tag of a value element: its content up to and
    // past its end tag.
    // plain: the content is text alone, without markup or references.
    bool valueContent(Element element, QByteArrayView& content, bool& plain) {
        const char* from = at_;
        bool referenced = false;
        for (;;) {
            const char* text = at_;
            const auto* markup = static_cast<const char*>(std::memchr(at_, '<', size_t(end_ - at_)));
            if (!markup)
                return fail("the document ends inside a value");
            if (!references(text, markup, &referenced))
                return false;
            at_ = markup;
            if (startsWith("</")) {
                content = QByteArrayView(from, markup - from);
                plain = text == from && !referenced;
                return endTag(element);
            }
            if (startsWith("<!--")) {
                if (!comment())
                    return false;
            } else if (startsWith("<![CDATA[")) {
                if (!skipPast("]]>"))
                    return fail("the document ends inside CDATA");
            } else {
                return fail("markup inside a value");
            }
        }
    }

    bool document() {
        if (startsWith("\xEF\xBB\xBF"))
            at_ += 3;
        if (startsWith("<?xml") && at_ + 5 < end_ && isXmlBlank(at_[5]) && !declaration())
            return false;
        bool typed = false;
        for (;;) {
            skipBlanks();
            if (at_ == end_)
                return seenElement_ || fail("the document holds no property list");
            if (const Misc m = misc(); m != Misc::Neither) {
                if (m == Misc::Failed)
                    return false;
            } else if (startsWith("<!DOCTYPE") && !typed && !seenElement_) {
                typed = true;
                if (!documentType())
                    return false;
            } else if (!seenElement_ && startsWith("<") && at_ + 1 < end_ && isNameStart(uchar(at_[1]))) {
                if (!element())
                    return false;
            } else {
                return fail(seenElement_ ? "the document goes on after its root element"
                                         : "the document holds what is no property list");
            }
        }
    }

    // The root element whole, at_ at its '<'.
    bool element() {
        do {
            if (!open_.empty() && !containerContent())
                return false;
            if (at_ == end_)
                return fail("the document ends inside an element");
            if (startsWith("</")) {
                if (!end())
                    return false;
                continue;
            }
            // A start tag: the root's, or the one containerContent() stopped at.
            Element element = Element::Other;
            bool selfClosed = false;
            if (!startTag(element, selfClosed))
                return false;
            if (!start(element, selfClosed))
                return false;
        } while (!open_.empty());
        return true;
    }

    // Between the children of <plist>, an array or a dictionary: blanks,
    // comments and instructions, up to the next tag.
    bool containerContent() {
        for (;;) {
            skipBlanks();
            if (at_ == end_ || startsWith("</") || (*at_ == '<' && at_ + 1 < end_ && isNameStart(uchar(at_[1]))))
                return true;
            const Misc m = misc();
            if (m == Misc::Failed)
                return false;
            if (m == Misc::Neither)
                return fail("text or markup where a value or key was expected");
        }
    }

    bool start(Element element, bool selfClosed) {
        if (element == Element::Plist) {
            if (seenElement_)
                return fail("<plist> inside a property list");
            seenElement_ = true;
            open_.emplace_back(Element::Plist);
            return !selfClosed || fail("<plist> without a value");
        }
        seenElement_ = true;
        PlistRef key;
        if (!open_.empty()) {
            Open& parent = open_.back();
            if (parent.element == Element::Plist && parent.values++ > 0)
                return fail("a second value in <plist>");
            if (parent.element == Element::Dictionary) {
                if (parent.keyRead != (element != Element::Key))
                    return fail(parent.keyRead ? "a key where its value was expected" : "a value without its key");
                if (parent.keyRead)
                    key = std::move(parent.key);
                parent.keyRead = false;
            } else if (element == Element::Key) {
                return fail("a key outside a dictionary");
            }
        } else if (element == Element::Key) {
            return fail("a key outside a dictionary");
        }
        if (element == Element::Array || element == Element::Dictionary) {
            if (tree_.depth() >= kMaxPlistDepth)
                return refuse(PlistBound::TooDeep);
            if (!charge(key, 0))
                return false;
            tree_.open(element == Element::Dictionary ? PlistKind::Dictionary : PlistKind::Array, std::move(key));
            deepest_ = std::max(deepest_, tree_.depth());
            open_.emplace_back(element);
            return !selfClosed || end(false);
        }
        QByteArrayView content;
        bool plain = true;
        if (!selfClosed && !valueContent(element, content, plain))
            return false;
        if (!fitsBounds(element, content, plain, key))
            return false;
        if (element == Element::Key) {
            Open& dictionary = open_.back();
            dictionary.key = xmlPlistValue(Element::Key, content, selfClosed, plain);
            dictionary.keyRead = true;
            return dictionary.key || fail("a key's text that libplist refuses");
        }
        PlistRef node = xmlPlistValue(element, content, selfClosed, plain);
        if (!node && (element == Element::True || element == Element::False)) {
            at_ = content.data();
            return fail("text inside <true> or <false>, which holds none in a property list");
        }
        if (!node)
            return fail("a value's text that libplist refuses");
        if (!charge(key, quint64(node->bytes().size())))
            return false;
        tree_.add(std::move(node), std::move(key));
        return true;
    }

    // Closes the innermost element open: after its end tag when written,
    // else (an empty container written <name/>) at once.
    bool end(bool written = true) {
        if (written && !endTag(open_.back().element))
            return false;
        const Open done = std::move(open_.back());
        open_.pop_back();
        if (done.element == Element::Plist)
            return done.values == 1 || fail("<plist> without a value");
        if (done.keyRead)
            return fail("a key without its value");
        tree_.close();
        return true;
    }

    // Whether a value of element made of content, with key, would stay
    // within the bounds: nothing is made that they refuse. Its text or data
    // is measured first only when its content alone could pass them, as
    // decoding never lengthens it.
    bool fitsBounds(Element element, QByteArrayView content, bool plain, const PlistRef& key) {
        const quint64 values = tree_.inDictionary() ? 2 : 1;
        const quint64 keyBytes = key ? quint64(key->bytes().size()) : 0;
        if (budget_.fits(values, keyBytes + quint64(content.size())))
            return true;
        const qsizetype bytes = xmlPlistValueSize(element, content, plain);
        // Content libplist refuses is refused as no list when its value is made.
        return bytes < 0 || budget_.fits(values, keyBytes + quint64(bytes)) || refuse(PlistBound::TooLarge);
    }

    // A value, and its key when it joins a dictionary.
    bool charge(const PlistRef& key, quint64 bytes) {
        const quint64 keyBytes = key ? quint64(key->bytes().size()) : 0;
        return budget_.charge(tree_.inDictionary() ? 2 : 1, bytes + keyBytes) || refuse(PlistBound::TooLarge);
    }

    const char* const begin_;
    const char* at_;
    const char* const end_;
    PlistTreeBuilder tree_;
    PlistBudget budget_;
    std::vector<Open> open_;
    std::vector<QByteArrayView> attributes_;  // of the tag under way
    PlistBound refused_ = PlistBound::Within;
    const char* why_ = nullptr;
    int deepest_ = 0;
    bool seenElement_ = false;  // the root element began
};

}  // namespace

PlistRead readXmlPlist(QByteArrayView bytes) {
    // The text ends at a NUL, as for libxml2: what a sender that counts a C
    // string's end leaves after the document is no part of it.
    const Utf8Text text = utf8TextOf(bytes);
    if (text.bad >= 0) {
        PlistRead read;
        read.offset = text.bad;
        read.reason = QStringLiteral("not UTF-8");
        return read;
    }
    return XmlReader(bytes.first(text.size)).read();
}
