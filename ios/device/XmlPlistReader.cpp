#include "XmlPlistReader.h"

#include "PlistReader.h"
#include "PlistScalars.h"
#include "PlistTreeBuilder.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <plist/plist.h>
#include <vector>

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kDateEpoch = 978307200;

enum class Element { Plist, Array, Dictionary, Key, String, Integer, Real, Date, Data, True, False, Other };

Element elementNamed(QStringView name) {
    static constexpr std::pair<QStringView, Element> kNames[] = {
        {u"plist", Element::Plist},   {u"array", Element::Array},     {u"dict", Element::Dictionary},
        {u"key", Element::Key},       {u"string", Element::String},   {u"integer", Element::Integer},
        {u"real", Element::Real},     {u"date", Element::Date},       {u"data", Element::Data},
        {u"true", Element::True},     {u"false", Element::False},
    };
    for (const auto& [text, element] : kNames)
        if (name == text)
            return element;
    return Element::Other;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// libplist's decoding of references in a run of text, appended to out: the
// five named entities, matched by how the name begins, and character
// references of up to eight characters. False for any other.
bool unescape(QByteArrayView text, QByteArray& out) {
    qsizetype i = 0;
    // The last character is never looked at: a reference needs two.
    for (; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const qsizetype semicolon = text.indexOf(';', i);
        if (semicolon < 0 || semicolon == i + 1)
            return false;
        const QByteArrayView name(text.data() + i + 1, semicolon - i - 1);
        if (name.startsWith("amp")) {
            out += '&';
        } else if (name.startsWith("apos")) {
            out += '\'';
        } else if (name.startsWith("quot")) {
            out += '"';
        } else if (name.startsWith("lt")) {
            out += '<';
        } else if (name.startsWith("gt")) {
            out += '>';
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
                out += char(0xF0 | (c >> 18 & 0x7));
                out += char(0x80 | (c >> 12 & 0x3F));
                out += char(0x80 | (c >> 6 & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else if (c >= 0x800) {
                out += char(0xE0 | (c >> 12 & 0xF));
                out += char(0x80 | (c >> 6 & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else if (c >= 0x80) {
                out += char(0xC0 | (c >> 6 & 0x1F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(c);
            }
        } else {
            return false;
        }
        i = semicolon;
    }
    if (i < text.size())
        out += text[i];
    return true;
}

// The text of a value element as libplist gathers it: the runs of text and
// CDATA between comments, joined, each run of text decoded when asked.
struct Text {
    QByteArray joined;
    qsizetype first = -1;  // the first run's length as written; -1: no run at all
};

// content: the element's bytes between its tags. False for content libplist
// refuses (a processing instruction, a reference it does not know).
bool gather(QByteArrayView content, bool skipBlanks, bool decode, Text& text) {
    qsizetype at = 0;
    if (skipBlanks)
        while (at < content.size() && isBlank(content[at]))
            ++at;
    const auto add = [&](qsizetype from, qsizetype to, bool cdata) {
        const QByteArrayView run = content.sliced(from, to - from);
        if (text.first < 0)
            text.first = run.size();
        if (decode && !cdata && run.contains('&'))
            return unescape(run, text.joined);
        text.joined += run;
        return true;
    };
    for (;;) {
        const qsizetype from = at;
        qsizetype markup = content.indexOf('<', at);
        if (markup < 0)
            return from == content.size() || add(from, content.size(), false);
        const QByteArrayView rest = content.sliced(markup);
        if (rest.startsWith("<!--")) {
            // libplist keeps the run before a comment even when it is empty.
            if (!add(from, markup, false))
                return false;
            at = content.indexOf("-->", markup + 4) + 3;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = content.indexOf("]]>", markup + 9);
            if ((markup > from && !add(from, markup, false)) || !add(markup + 9, end, true))
                return false;
            at = end + 3;
        } else {
            return false;
        }
    }
}

// Blanks and comments only.
bool isBlankContent(QByteArrayView content) {
    for (qsizetype at = 0; at < content.size();) {
        if (isBlank(content[at]))
            ++at;
        else if (content.sliced(at).startsWith("<!--"))
            at = content.indexOf("-->", at + 4) + 3;
        else
            return false;
    }
    return true;
}

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// libplist's base64: blanks and characters outside the alphabet skipped,
// each group of four giving up to three bytes ('=' gives none).
QByteArray base64(QByteArrayView text) {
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
    QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
    char* o = out.data();
    int group[4];
    int n = 0;
    for (const char ch : text) {
        const int v = kValues[uchar(ch)];
        if (v == -1)
            continue;
        group[n++] = v;
        if (n < 4)
            continue;
        n = 0;
        if (group[0] >= 0 && group[1] >= 0)
            *o++ = char((group[0] << 2) + (group[1] >> 4));
        if (group[1] >= 0 && group[2] >= 0)
            *o++ = char((group[1] << 4) + (group[2] >> 2));
        if (group[2] >= 0 && group[3] >= 0)
            *o++ = char((group[2] << 6) + group[3]);
    }
    out.truncate(o - out.constData());
    return out;
}

// The node of a value element other than a key from its content, gathered
// into text (whose buffer is reused); null for content libplist refuses.
// selfClosed: written <name/>, which libplist reads apart from an empty
// <name></name> for dates.
plist_t valueNode(Element element, QByteArrayView content, bool selfClosed, Text& text) {
    text.joined.resize(0);
    text.first = -1;
    switch (element) {
    case Element::True:
    case Element::False:
        return isBlankContent(content) ? plist_new_bool(element == Element::True) : nullptr;
    case Element::String:
        if (!gather(content, false, true, text))
            return nullptr;
        return plist_new_string(text.joined.constData());
    case Element::Integer: {
        if (!gather(content, true, false, text))
            return nullptr;
        const char* s = text.joined.constData();
        const bool negative = *s == '-';
        if (*s == '-' || *s == '+')
            ++s;
        quint64 value = std::strtoull(s, nullptr, 0);
        const bool wide = !negative && value > quint64(std::numeric_limits<qint64>::max());
        if (negative)
            value = 0 - value;
        return plistIntegerNode(value, wide);
    }
    case Element::Real:
        if (!gather(content, true, false, text))
            return nullptr;
        return plist_new_real(text.first < 0 ? 0.0 : strtod_l(text.joined.constData(), nullptr, cLocale()));
    case Element::Date: {
        if (selfClosed)
            return plistDateNode(0);
        if (!gather(content, true, false, text))
            return nullptr;
        qint64 seconds = 0;
        if (text.joined.size() >= 11 && text.joined.size() < 32) {
            // Only the first run is read, as libplist ends the text there.
            const QByteArray first = text.joined.left(text.first);
            tm fields{};
            strptime(first.constData(), "%Y-%m-%dT%H:%M:%SZ", &fields);
            fields.tm_isdst = 0;
            seconds = timegm(&fields);
        }
        return plistDateNode(double(seconds - kDateEpoch));
    }
    case Element::Data: {
        if (!gather(content, true, false, text))
            return nullptr;
        const QByteArray bytes = text.first > 0 ? base64(QByteArrayView(text.joined).first(text.first)) : QByteArray();
        return plist_new_data(bytes.constData(), quint64(bytes.size()));
    }
    case Element::Plist:
    case Element::Array:
    case Element::Dictionary:
    case Element::Key:
    case Element::Other:
        break;
    }
    return nullptr;
}

// The text of a key from its content as a string's, cut at its first NUL
// (libplist copies it as a C string); false for content libplist refuses.
bool keyText(QByteArrayView content, QByteArray& key) {
    Text text;
    if (!gather(content, false, true, text))
        return false;
    key = std::move(text.joined);
    key.truncate(qsizetype(std::strlen(key.constData())));
    return true;
}

quint64 payloadBytes(plist_t node) {
    uint64_t length = 0;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        plist_get_string_ptr(node, &length);
        return length;
    case PLIST_DATA:
        plist_get_data_ptr(node, &length);
        return length;
    default:
        return 0;
    }
}

class XmlReader {
public:
    explicit XmlReader(QString source) : source_(std::move(source)) { xml_.setNamespaceProcessing(false); }

    PlistRead read() {
        bool whole = true;
        while (whole && (!xml_.atEnd() || fed_ < source_.size()))
            whole = step();
        PlistRead read;
        read.refused = refused_;
        read.values = budget_.values();
        read.depth = deepest_;
        if (whole && !xml_.hasError() && rootDone_)
            read.tree = tree_.take();
        return read;
    }

private:
    struct Open {
        explicit Open(Element element, qint64 contentStart = 0, QByteArray key = {})
            : element(element), contentStart(contentStart), key(std::move(key)) {}
        Element element;
        qint64 contentStart;   // of a value element
        QByteArray key;        // of a value in a dictionary
        int values = 0;        // of <plist>
        bool keyRead = false;  // a dictionary's key waits for its value
    };

    // QXmlStreamReader compares each attribute of a tag, and each one a
    // document type declares, with all the others, so it is handed the text a
    // part at a time: a tag or document type it still waits to complete when
    // a part runs out may have grown to a part (a hundred times a list's
    // longest), no further. So none longer than two parts is ever read whole.
    static constexpr qsizetype kPart = 16 * 1024;
    static constexpr qsizetype kMaxMarkup = kPart;

    // Hands the reader the next part; false for a tag or document type past
    // kMaxMarkup.
    bool feed() {
        // The token the reader waits to complete begins at the first '<' from
        // where the last one ended (it reads up to two characters ahead);
        // before that '<', or without one, it is text.
        if (pendingOpen_ < 0) {
            const qsizetype open = QStringView(source_).sliced(scanned_, fed_ - scanned_).indexOf(u'<');
            pendingOpen_ = open < 0 ? -1 : scanned_ + open;
            scanned_ = fed_;
        }
        if (pendingOpen_ >= 0) {
            const QStringView pending = QStringView(source_).sliced(pendingOpen_, fed_ - pendingOpen_);
            if (pending.size() > kMaxMarkup && !pending.startsWith(u"<!--") && !pending.startsWith(u"<![CDATA["))
                return false;
        }
        const qsizetype part = std::min(kPart, source_.size() - fed_);
        xml_.addData(source_.mid(fed_, part));
        fed_ += part;
        return true;
    }

    // False to stop: the list is refused (refused_ says why) or done.
    bool step() {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::Invalid && xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
            fed_ < source_.size())
            return feed();
        pendingOpen_ = -1;
        scanned_ = std::max<qsizetype>(0, xml_.characterOffset() - 2);
        switch (token) {
        case QXmlStreamReader::DTD:
            return xml_.entityDeclarations().isEmpty();
        case QXmlStreamReader::ProcessingInstruction:
            return !inValue();
        case QXmlStreamReader::Characters:
            return inValue() || (!xml_.isCDATA() && xml_.isWhitespace());
        case QXmlStreamReader::StartElement:
            return start(elementNamed(xml_.name()));
        case QXmlStreamReader::EndElement:
            return end();
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            return true;
        }
    }

    bool inValue() const { return !open_.empty() && isValue(open_.back().element); }
    static bool isValue(Element e) { return e != Element::Plist && e != Element::Array && e != Element::Dictionary; }

    bool start(Element element) {
        if (element == Element::Other || inValue() || rootDone_)
            return false;
        if (element == Element::Plist) {
            if (seenElement_)
                return false;
            seenElement_ = true;
            open_.emplace_back(Element::Plist);
            return true;
        }
        seenElement_ = true;
        QByteArray key;
        if (!open_.empty()) {
            Open& parent = open_.back();
            if (parent.element == Element::Plist && parent.values++ > 0)
                return false;
            if (parent.element == Element::Dictionary) {
                if (parent.keyRead != (element != Element::Key))
                    return false;
                if (parent.keyRead)
                    key = std::exchange(parent.key, {});
                parent.keyRead = false;
            } else if (element == Element::Key) {
                return false;
            }
        } else if (element == Element::Key) {
            return false;
        }
        if (element == Element::Array || element == Element::Dictionary) {
            if (tree_.depth() >= kMaxPlistDepth)
                return refuse(PlistBound::TooDeep);
            if (!charge(key, 0))
                return false;
            if (!tree_.open(element == Element::Dictionary, key.constData()))
                return refuse(PlistBound::SlowKeys);
            deepest_ = std::max(deepest_, tree_.depth());
            open_.emplace_back(element);
            return true;
        }
        open_.emplace_back(element, xml_.characterOffset(), std::move(key));
        return true;
    }

    bool end() {
        Open done = std::move(open_.back());
        open_.pop_back();
        switch (done.element) {
        case Element::Plist:
            return done.values == 1;
        case Element::Array:
        case Element::Dictionary:
            if (done.keyRead)
                return false;  // a key without its value
            tree_.close();
            rootDone_ = tree_.depth() == 0;
            return true;
        default:
            break;
        }
        const qint64 endOffset = xml_.characterOffset();
        const bool selfClosed = endOffset == done.contentStart;
        const qint64 endTag = selfClosed ? endOffset : source_.lastIndexOf(u"</", endOffset - 1);
        const QStringView source = QStringView(source_).sliced(done.contentStart, endTag - done.contentStart);
        content_.resize(utf8_.requiredSpace(source.size()));
        content_.truncate(utf8_.appendToBuffer(content_.data(), source) - content_.constData());
        if (done.element == Element::Key) {
            Open& dictionary = open_.back();
            dictionary.keyRead = true;
            return keyText(content_, dictionary.key);
        }
        plist_t node = valueNode(done.element, content_, selfClosed, text_);
        if (!node)
            return false;
        if (!charge(done.key, payloadBytes(node))) {
            plist_free(node);
            return false;
        }
        if (!tree_.add(node, done.key.constData()))
            return refuse(PlistBound::SlowKeys);
        rootDone_ = tree_.depth() == 0;
        return true;
    }

    // A value, and its key when it joins a dictionary.
    bool charge(const QByteArray& key, quint64 bytes) {
        if (budget_.charge(tree_.inDictionary() ? 2 : 1, bytes + quint64(key.size())))
            return true;
        return refuse(PlistBound::TooLarge);
    }

    bool refuse(PlistBound bound) {
        refused_ = bound;
        return false;
    }

    const QString source_;
    QXmlStreamReader xml_;
    qsizetype fed_ = 0;           // of source_, handed to xml_
    qsizetype scanned_ = 0;       // of source_, looked through for the '<' of the token under way
    qsizetype pendingOpen_ = -1;  // that '<', once found
    QStringEncoder utf8_{QStringEncoder::Utf8};
    QByteArray content_;  // of the value element just ended, in UTF-8
    Text text_;           // gathered from it
    std::vector<Open> open_;
    PlistTreeBuilder tree_;
    PlistBudget budget_;
    PlistBound refused_ = PlistBound::Within;
    int deepest_ = 0;
    bool seenElement_ = false;
    bool rootDone_ = false;
};

}  // namespace

PlistRead readXmlPlist(const QByteArray& bytes) {
    // The text ends at a NUL, as for libxml2: what a sender that counts a C
    // string's end leaves after the document is no part of it.
    const qsizetype nul = bytes.indexOf('\0');
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString source = utf8.decode(QByteArrayView(bytes).first(nul < 0 ? bytes.size() : nul));
    if (utf8.hasError())
        return {};
    return XmlReader(std::move(source)).read();
}
