#pragma once
// The byte-level vCard line reader: splits vCard text into properties,
// unfolds continuation lines, reads property names and parameters, and undoes
// quoted-printable and Base64 while it reads. A plain record with free
// functions over it, so that callers (and the fuzzer) drive it with any
// chunking of the bytes; the property layer on Qt types is VCardProperty.h.
//
// Lenient by design: whatever real producers write is read; a line that
// cannot be read is dropped and reading resumes at the next line.
#include <cstddef>
#include <string>
#include <vector>

struct VCardParam {
    const char* name;   // null in the terminating entry
    const char* value;  // null for a parameter written without "="
};

struct VCardLineParser {
    // Called once per property when its name part is complete. name and the
    // parameters point into the parser's buffer and are valid during the call.
    using PropertyHandler = void (*)(void* context, const char* name, const VCardParam* params);
    // Called at the end of each property with its whole decoded value (when
    // it has bytes), then once with length 0 as the end mark. Length -1 means
    // the value could not be decoded (a bad Base64 group): drop the property;
    // no end mark follows.
    using ValueHandler = void (*)(void* context, const char* bytes, int length);

    enum State { PropName, ParamStart, ParamName, ParamValueStart, ParamValue, Value, SkipLine };
    enum Encoding { None, QuotedPrintable, Base64, EightBit };

    bool lineEndPending = true;
    bool continuationSeen = false;
    // A folded line's break and its first white space read as one space:
    // vCard 2.1 folds only at white space that belongs to the value. vCard
    // 3.0 and later fold anywhere, even inside a character, and the fold
    // stands for nothing: the reader of a card clears this from its VERSION.
    bool foldKeepsSpace = true;
    std::string buffer;  // name, parameter names and values (each NUL-closed), then the value
    State state = PropName;
    bool atValueStart = true;
    std::vector<std::pair<int, int>> paramOffsets;  // name and value positions; value -1: none
    bool escaped = false;
    Encoding encoding = None;
    bool hexPending = false;
    char group[4] = {};
    int groupCount = 0;
    // A line whose name, parameters or decoded value grow past this many
    // bytes is dropped like a malformed one, so no line can claim unbounded memory.
    std::size_t maxLineBytes = std::size_t(64) << 20;
    void* context = nullptr;
    PropertyHandler propertyHandler = nullptr;
    ValueHandler valueHandler = nullptr;

    // A parser ready for the first line; null when memory is exhausted.
    static VCardLineParser* create();
    static void destroy(VCardLineParser* parser);
    static void setContext(VCardLineParser* parser, void* context);
    static void setPropertyHandler(VCardLineParser* parser, PropertyHandler handler);
    static void setValueHandler(VCardLineParser* parser, ValueHandler handler);
    // Runs consecutive pieces of the text through the parser. With final set
    // a line end follows the last byte, so the last line needs none. False
    // only when memory is exhausted; the parser is then only destroyed.
    static bool feed(VCardLineParser* parser, const char* bytes, int length, bool final);
};
