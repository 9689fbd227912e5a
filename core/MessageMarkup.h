#pragma once
// Message text as HTML, and the emoji scanner behind it. Stateless and
// callable from any thread at once (views on the GUI thread, exports and
// printing on their own threads).
//
// Emoji are single UTF-16 units U+E000..U+E537 plus a fixed list of 44
// symbols of the Basic Multilingual Plane, and any unit U+D83C or U+D83D
// together with the unit after it (U+1F000..U+1F7FF).
#include <QString>

// Builds the replacement of one emoji from the caller's context and the
// emoji's code: upper-case hex digits without leading zeros ("E415", "1F604").
using EmojiFormatter = QString (*)(void* context, const QString& code);

// The text with every emoji replaced by formatter(context, code), in text
// order; everything else is copied unchanged. context is passed through
// unread.
QString markupEmoji(const QString& text, EmojiFormatter formatter, void* context);

// "<img src=\"emoji/CODE.png\" />"; the context is ignored.
QString emojiImageTag(void* context, const QString& code);

// An HTML fragment of plain message text: & < > " ' become entities, each
// line feed (with a carriage return before it) becomes "<br/>", and each emoji
// becomes its picture tag. The picture tags are the only markup in the
// result, so message text can never open a tag or leave an attribute value.
QString messageTextToHtml(const QString& text);
