/*
 * Streams vCard bytes through a byte-at-a-time state machine and reports each property through two
 * callbacks. The property handler gets the name and a null-terminated parameter list once ':' ends
 * the name part. The value handler gets the decoded value, then (nullptr, 0) at its end, or
 * (nullptr, -1) when the value is dropped. feed() unfolds lines and holds back each line break
 * until the next byte shows whether the line goes on. step() drives the states, and decodeByte()
 * undoes quoted-printable or Base64. The pointers passed to the handlers point into the shared
 * buffer, which is cleared right after the call.
 */
#include "VCardLineParser.h"

#include <cstring>
#include <new>

namespace {

using P = VCardLineParser;

// A value that made the line buffer larger than this is given back after its
// line, so that one photo does not hold on to its memory.
constexpr std::size_t kKeptCapacity = 1024;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Only ASCII letters are folded. The strings are equal only when both end together, so "B" does
// not match "BASE64".
bool equalsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Returns every per-line field to its start state. group is zeroed so no leftover character takes
// part in the next value.
void reset(P* p) {
    p->state = P::PropName;
    p->buffer.clear();
    if (p->buffer.capacity() > kKeptCapacity)
        std::string().swap(p->buffer);
    p->paramOffsets.clear();
    p->escaped = false;
    p->hexPending = false;
    p->groupCount = 0;
    std::memset(p->group, 0, sizeof p->group);
    p->encoding = P::None;
    p->atValueStart = true;
}

// The name and each parameter part sit in buffer as null-terminated strings. paramOffsets hold
// their start offsets, with -1 for a parameter that has no '='. Pointers are built only now
// because push_back may move the buffer while the name part is read.
void endNamePart(P* p) {
    p->buffer.push_back('\0');
    const char* base = p->buffer.data();
    std::vector<VCardParam> params;
    params.reserve(p->paramOffsets.size() + 1);
    for (const auto& [name, value] : p->paramOffsets) {
        const VCardParam param{base + name, value < 0 ? nullptr : base + value};
        params.push_back(param);
        // Both ENCODING=QUOTED-PRINTABLE and a bare QUOTED-PRINTABLE parameter select the
        // encoding, and the last match wins. An ENCODING without a value gives a null word, and
        // nothing changes.
        const char* word = equalsNoCase(param.name, "ENCODING") ? param.value : param.name;
        if (!word)
            continue;
        if (equalsNoCase(word, "QUOTED-PRINTABLE"))
            p->encoding = P::QuotedPrintable;
        else if (equalsNoCase(word, "BASE64") || equalsNoCase(word, "B"))
            p->encoding = P::Base64;
        else if (equalsNoCase(word, "8BIT"))
            p->encoding = P::EightBit;
    }
    // A {nullptr, nullptr} entry ends the list for the handler.
    params.push_back({nullptr, nullptr});
    if (p->propertyHandler)
        p->propertyHandler(p->context, base, params.data());
    // The same buffer then collects the decoded value.
    p->buffer.clear();
    p->state = P::Value;
}

// Decodes the four held Base64 characters; false when they are no group.
bool decodeGroup(P* p) {
    // Example: "TWE=" gives 19<<2 | 22>>4 = 77 ('M'), then (22<<4 | 4>>2) & 0xFF = 97 ('a'), and
    // stops at '='. groupCount is reset first, so the next group starts empty even after a
    // failure. An '=' in either of the first two places fails.
    const char* g = p->group;
    p->groupCount = 0;
    const int v0 = base64Value(g[0]), v1 = base64Value(g[1]);
    if (v0 < 0 || v1 < 0)
        return false;
    p->buffer.push_back(char((v0 << 2) | (v1 >> 4)));
    if (g[2] == '=')
        return true;
    const int v2 = base64Value(g[2]);
    if (v2 < 0)
        return false;
    p->buffer.push_back(char(((v1 << 4) | (v2 >> 2)) & 0xFF));
    if (g[3] == '=')
        return true;
    const int v3 = base64Value(g[3]);
    if (v3 < 0)
        return false;
    p->buffer.push_back(char(((v2 << 6) | v3) & 0xFF));
    return true;
}

// A value that cannot be decoded drops its property; the line is skipped.
void dropProperty(P* p) {
    // The value handler sees (nullptr, -1) instead of an end call. The rest of the line is ignored
    // until its line break, where reset() runs.
    if (p->valueHandler)
        p->valueHandler(p->context, nullptr, -1);
    p->state = P::SkipLine;
}

void decodeByte(P* p, char c) {
    switch (p->encoding) {
    case P::None:
    case P::EightBit:
        p->buffer.push_back(c);
        return;
    case P::QuotedPrintable:
        // '=' opens an escape, and the first hex digit waits in group[0]. Example: "=C3=A9" pushes
        // the bytes 0xC3 and 0xA9.
        if (!p->hexPending) {
            if (c == '=') {
                p->hexPending = true;
                p->groupCount = 0;
            } else {
                p->buffer.push_back(c);
            }
            return;
        }
        if (hexValue(c) >= 0 && p->groupCount == 0) {
            p->group[0] = c;
            p->groupCount = 1;
            return;
        }
        if (hexValue(c) >= 0) {
            p->buffer.push_back(char(hexValue(p->group[0]) * 16 + hexValue(c)));
            p->hexPending = false;
            p->groupCount = 0;
            return;
        }
        // Not an escape: the "=" and what followed it stay as written.
        p->buffer.push_back('=');
        if (p->groupCount == 1)
            p->buffer.push_back(p->group[0]);
        p->hexPending = false;
        p->groupCount = 0;
        decodeByte(p, c);
        return;
    case P::Base64:
        // White space inside Base64 is skipped. Every fourth character decodes one group.
        if (isWhite(c))
            return;
        p->group[p->groupCount++] = c;
        if (p->groupCount == 4 && !decodeGroup(p))
            dropProperty(p);
        return;
    }
}

void endProperty(P* p) {
    // A value ending in '=' and one hex digit keeps both as written. A lone '=' at the very end,
    // with no digit yet, is left out.
    if (p->encoding == P::QuotedPrintable && p->hexPending && p->groupCount == 1) {
        p->buffer.push_back('=');
        p->buffer.push_back(p->group[0]);
    }
    if (p->encoding == P::Base64 && p->groupCount > 0) {
        // A lone last character cannot make a byte; it is left out.
        if (p->groupCount == 1) {
            p->groupCount = 0;
        } else {
            // Two or three leftover characters are padded with '=' and give one or two bytes: "TW"
            // gives "M".
            while (p->groupCount < 4)
                p->group[p->groupCount++] = '=';
            if (!decodeGroup(p)) {
                dropProperty(p);
                return;
            }
        }
    }
    // A non-empty value arrives in one call, then (nullptr, 0) marks its end. An empty value gets
    // only the end call.
    if (p->valueHandler) {
        if (!p->buffer.empty())
            p->valueHandler(p->context, p->buffer.data(), int(p->buffer.size()));
        p->valueHandler(p->context, nullptr, 0);
    }
}

void beginParameter(P* p, char c) {
    // The parameter's start offset is recorded now. Its value offset stays -1 until a value starts
    // after '='.
    p->paramOffsets.emplace_back(int(p->buffer.size()), -1);
    p->state = P::ParamName;
    p->buffer.push_back(c);
}

// One byte through the state machine. Malformed parameter parts are read as
// far as they make sense (";:" ends the parameters, "=:" gives an empty value).
void step(P* p, char c) {
    // Once the buffer has grown past maxLineBytes, the next byte gives the line up. A value is
    // dropped through the handler; a name part is skipped without a call. A '\n' is exempt, so the
    // line still ends normally.
    if (p->buffer.size() > p->maxLineBytes && c != '\n') {
        if (p->state == P::Value)
            dropProperty(p);
        else
            p->state = P::SkipLine;
    }
    switch (p->state) {
    case P::PropName:
        if (c == '\n')
            reset(p);
        else if (c == ':')
            endNamePart(p);
        else if (c == ';') {
            p->buffer.push_back('\0');
            p->state = P::ParamStart;
        } else if (!isWhite(c))
            p->buffer.push_back(c);
        return;
    case P::ParamStart:
        if (c == ':')
            endNamePart(p);
        else if (!isWhite(c))
            beginParameter(p, c);
        return;
    case P::ParamName:
        if (c == ';') {
            p->buffer.push_back('\0');
            p->state = P::ParamStart;
        } else if (c == '=') {
            p->buffer.push_back('\0');
            p->state = P::ParamValueStart;
        } else if (c == ':') {
            endNamePart(p);
        } else if (!isWhite(c)) {
            p->buffer.push_back(c);
        }
        return;
    case P::ParamValueStart:
        if (isWhite(c))
            return;
        // The value offset is recorded even when ':' or ';' comes straight after '=', so "TYPE=:"
        // gives TYPE an empty string, not null.
        p->paramOffsets.back().second = int(p->buffer.size());
        if (c == ':') {
            endNamePart(p);
        } else if (c == ';') {
            p->buffer.push_back('\0');
            p->state = P::ParamStart;
        } else {
            p->state = P::ParamValue;
            p->buffer.push_back(c);
        }
        return;
    case P::ParamValue:
        if (c == ':') {
            endNamePart(p);
        } else if (c == ';' && !p->escaped) {
            p->buffer.push_back('\0');
            p->state = P::ParamStart;
        } else if (c == '\\' && !p->escaped) {
            p->escaped = true;
        } else if (!isWhite(c)) {
            p->buffer.push_back(c);
            p->escaped = false;
        }
        return;
    case P::Value:
        if (c == '\n') {
            endProperty(p);
            reset(p);
        } else if (c == '\r' || (p->atValueStart && isWhite(c))) {
            return;
        } else {
            p->atValueStart = false;
            decodeByte(p, c);
        }
        return;
    case P::SkipLine:
        // A skipped line ends only at its line break.
        if (c == '\n')
            reset(p);
        return;
    }
}

// An "=" at the end of a quoted-printable line: the value goes on in the next
// line, whatever that line begins with.
bool softBreakPending(const P* p) {
    return p->state == P::Value && p->encoding == P::QuotedPrintable && p->hexPending && p->groupCount == 0;
}

}  // namespace

VCardLineParser* VCardLineParser::create() {
    // The nothrow new returns null when memory runs out instead of throwing. reset() puts a new
    // parser at the start of a line.
    auto* p = new (std::nothrow) VCardLineParser;
    if (p)
        reset(p);
    return p;
}

void VCardLineParser::destroy(VCardLineParser* parser) { delete parser; }

void VCardLineParser::setContext(VCardLineParser* parser, void* context) { parser->context = context; }

void VCardLineParser::setPropertyHandler(VCardLineParser* parser, PropertyHandler handler) {
    parser->propertyHandler = handler;
}

void VCardLineParser::setValueHandler(VCardLineParser* parser, ValueHandler handler) {
    parser->valueHandler = handler;
}

bool VCardLineParser::feed(VCardLineParser* p, const char* bytes, int length, bool final) {
    try {
        for (int i = 0; i < length; ++i) {
            const char c = bytes[i];
            // Each '\n' is held in lineEndPending, and the next byte decides what it was. A
            // quoted-printable soft break joins the lines outright. White space marks a folded
            // line. Any other byte first delivers the held '\n' to step(). The '\r' of a CRLF goes
            // to step() ahead of the break and is dropped there.
            if (p->lineEndPending) {
                if (softBreakPending(p)) {
                    p->lineEndPending = false;
                    // Clearing hexPending removes the '='. The byte c then goes on to the normal
                    // handling below.
                    p->hexPending = false;
                } else if (c == '\n' || (!p->continuationSeen && c == '\r')) {
                    continue;  // empty lines vanish
                } else if (p->continuationSeen) {
                    // A folded line: the break and its first white space become
                    // one space, or nothing (foldKeepsSpace).
                    p->lineEndPending = false;
                    if (p->foldKeepsSpace)
                        step(p, ' ');
                    step(p, c);
                    continue;
                } else if (isWhite(c)) {
                    // Only the first white-space byte after a break is consumed. With
                    // continuationSeen set, the next byte takes the fold branch even if it is
                    // white space. Example: "Jo\n  hn" gives "Jo hn" when no space is kept.
                    p->continuationSeen = true;
                    continue;
                } else {
                    p->lineEndPending = false;
                    // The held line end reaches the state machine first, ending the previous
                    // property before the new line starts.
                    step(p, '\n');
                    step(p, c);
                    continue;
                }
            }
            if (c == '\n') {
                p->lineEndPending = true;
                p->continuationSeen = false;
            } else {
                step(p, c);
            }
        }
        if (final) {
            // A last line end that is held or missing is delivered here. A break is left pending,
            // so a later feed starts a new line.
            step(p, '\n');
            p->lineEndPending = true;
            p->continuationSeen = false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
