#pragma once
// The pictures that conversation pages and printed conversations are drawn
// with. The bubble assets (nine slices per bubble direction, the pages' style
// sheet, the picture of a photo that cannot be shown) are built into the
// program as the resource folder ":/bubble". Emoji pictures are drawn by the
// program, one per emoji code. Callable from any thread.
#include <QImage>
#include <QString>

// ":/bubble/" followed by name.
QString bubbleAsset(const QString& name);
// Copies every bubble asset into folder (which must exist); a file already
// there is kept. Throws std::runtime_error "write file error. %1" when a copy
// fails.
void copyBubbleAssets(const QString& folder);

// The picture of one emoji, code being its upper-case hex code point ("E415",
// "1F604"): a small round face in a colour of its own, 20 by 20 pixels.
QImage emojiPicture(const QString& code);
// Writes folder/CODE.png for every emoji picture that html refers to as
// "emoji/CODE.png" and that folder lacks, creating folder at the first
// need. Throws std::runtime_error "write file error. %1" when one cannot be
// written.
void writeEmojiPictures(const QString& html, const QString& folder);
