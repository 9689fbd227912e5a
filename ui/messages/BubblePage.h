#pragma once
// The XHTML of one page of the conversation view, built from message records
// alone: no view, no engine. Every text from a message, a contact or a file
// is escaped, and file paths enter attributes percent-encoded, so no message
// can add markup, run a script or point a link at a file it does not own.
#include <QList>
#include <QString>

struct _MsgAttachment;
struct _MsgMessage;

inline constexpr int kBubblePageSize = 50;

// Pages needed for count messages (0 for none).
int bubblePageCount(qsizetype count);

// The XHTML of page (1-based) of messages, or "" when page is out of range.
// Attachment files count only when they lie inside attachmentRoot (the
// database's "file-relay" folder, links resolved): any other path is shown
// as a missing file.
QString renderBubblePage(const QList<_MsgMessage*>& messages, int page, const QString& attachmentRoot);

// The attachment's file when it exists inside attachmentRoot, links
// resolved; else "".
QString attachmentFileInside(const QString& localPath, const QString& attachmentRoot);

// The file URL of path, percent-encoded and escaped for an attribute.
QString fileHref(const QString& path);
