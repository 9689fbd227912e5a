#include "BubbleMarkup.h"

#include "core/MessageMarkup.h"

QString bubbleHtml(const QString& content, bool fromMe, const QString& sender) {
    QString out;
    if (!sender.isEmpty())
        out += QStringLiteral("<div class=\"ct_left\">%1</div><div class=\"clear\"></div>").arg(messageTextToHtml(sender));
    out += fromMe ? QLatin1String("<div class=\"bb2\">") : QLatin1String("<div class=\"bb1\">");
    out += QLatin1String(
        "<div class=\"bb_bg top_left\"></div><div class=\"bb_bg top_middle\"></div><div class=\"bb_bg top_right\"></div>"
        "<div class=\"bb_bg middle_left\"></div><div class=\"bb_bg middle_middle\"></div>"
        "<div class=\"bb_bg middle_right\"></div><div class=\"bb_bg bottom_left\"></div>"
        "<div class=\"bb_bg bottom_middle\"></div><div class=\"bb_bg bottom_right\"></div>");
    out += content;
    out += QLatin1String("</div><div class=\"clear\"></div>");
    return out;
}
