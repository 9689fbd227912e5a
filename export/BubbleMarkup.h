#pragma once
// The markup of one chat bubble, shared by the conversation view and the
// HTML export so that one style sheet styles both.
#include <QString>

// The sender's name line when sender is not empty (escaped), then the
// bubble ("bb2" outgoing, "bb1" incoming) with its nine background cells
// around content, which must already be HTML.
QString bubbleHtml(const QString& content, bool fromMe, const QString& sender);
