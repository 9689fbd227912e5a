#include "MessageMarkup.h"

#include <algorithm>
#include <iterator>

namespace {

// The symbols of the Basic Multilingual Plane that count as emoji, ascending.
constexpr char16_t kSymbols[] = {
    0x203C, 0x2049, 0x2139, 0x2194, 0x2195, 0x21A9, 0x21AA, 0x231A, 0x231B, 0x23EB, 0x23EC,
    0x23F0, 0x23F3, 0x24C2, 0x25AA, 0x25AB, 0x25FB, 0x25FC, 0x25FD, 0x25FE, 0x2611, 0x267B,
    0x2693, 0x26AA, 0x26AB, 0x26C5, 0x26D4, 0x2705, 0x2709, 0x270F, 0x2712, 0x2714, 0x2744,
    0x2747, 0x274E, 0x2795, 0x2796, 0x2797, 0x27B0, 0x2934, 0x2935, 0x2B1B, 0x2B1C, 0x3030,
};
static_assert(std::size(kSymbols) == 44);

bool isSingleUnitEmoji(char16_t u) {
    if (u >= 0xE000 && u <= 0xE537)
        return true;
    return std::binary_search(std::begin(kSymbols), std::end(kSymbols), u);
}

bool leadsEmojiPair(char16_t u) { return u == 0xD83C || u == 0xD83D; }

QString hexCode(uint code) { return QString::number(code, 16).toUpper(); }

}  // namespace

QString markupEmoji(const QString& text, EmojiFormatter formatter, void* context) {
    // First pass: single units.
    QString first;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (!isSingleUnitEmoji(u))
            continue;
        first += QStringView(text).sliced(copied, i - copied);
        first += formatter(context, hexCode(u));
        copied = i + 1;
    }
    if (copied == 0)
        first = text;
    else
        first += QStringView(text).sliced(copied);

    // Second pass, over the first one's output: pairs led by U+D83C / U+D83D
    // and ended by a real low surrogate. A lone high surrogate stays as it is:
    // whatever follows it (markup the escaping or the first pass made) is
    // never swallowed into a picture.
    QString out;
    copied = 0;
    for (qsizetype i = 0; i + 1 < first.size(); ++i) {
        const char16_t high = first.at(i).unicode();
        const char16_t low = first.at(i + 1).unicode();
        if (!leadsEmojiPair(high) || !QChar::isLowSurrogate(low))
            continue;
        const uint code = (uint(high) - 0xD800) * 0x400 + uint(low) - 0xDC00 + 0x10000;
        out += QStringView(first).sliced(copied, i - copied);
        out += formatter(context, hexCode(code));
        copied = i + 2;
        ++i;
    }
    if (copied == 0)
        return first;
    out += QStringView(first).sliced(copied);
    return out;
}

QString emojiImageTag(void*, const QString& code) { return QStringLiteral("<img src=\"emoji/%1.png\" />").arg(code); }

QString messageTextToHtml(const QString& text) {
    QString html;
    html.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&': html += QLatin1String("&amp;"); break;
        case '<': html += QLatin1String("&lt;"); break;
        case '>': html += QLatin1String("&gt;"); break;
        case '"': html += QLatin1String("&quot;"); break;
        case '\'': html += QLatin1String("&#39;"); break;
        case '\n': html += QLatin1String("<br/>"); break;
        case '\r':
            // A carriage return belongs to the line break that follows it;
            // a lone one stays text.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                html += QLatin1String("<br/>");
                ++i;
            } else {
                html += c;
            }
            break;
        default: html += c;
        }
    }
    return markupEmoji(html, emojiImageTag, nullptr);
}
