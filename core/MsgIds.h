#pragma once
// Identifiers the system makes up for messages, conversations and
// attachments, and the attributed-body blob of an attachment message.
#include <QByteArray>
#include <QString>

// "chat" followed by 18 decimal digits derived from text by MD5; the same
// text always yields the same identifier.
QString makeGroupChatIdentifier(const QString& text);
// A new random UUID as 8-4-4-4-12 upper-case hex digits (no braces).
QString newGuid();
// The MD5 of bytes as a GUID: 8-4-4-4-12 upper-case hex digits.
QString guidFromBytes(const QByteArray& bytes);
// The archived attributed string (typedstream "streamtyped", system version
// 1000) of a message made of one attachment: U+FFFC with the attributes
// __kIMFileTransferGUIDAttributeName = attachmentGuid and
// __kIMMessagePartAttributeName = 0. 308 bytes for a 36-character GUID.
QByteArray buildAttributedBody(const QString& attachmentGuid);
