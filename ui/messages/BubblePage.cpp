/*
 * Builds one page of the conversation as XHTML. renderBubblePage walks the page's slice of
 * messages and adds an anchor for each message, a date line after a gap, a text bubble and one
 * bubble per attachment from attachmentContent. Attachment files are opened only after
 * attachmentFileInside has checked them against the root. Every file link goes through fileHref.
 */
#include "BubblePage.h"

#include "core/MessageMarkup.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "export/BubbleMarkup.h"
#include "export/MessageBubblePainter.h"
#include "export/VCardImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString link(const QString& href, const QString& label) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, label);
}

QString pictureLink(const QString& attachmentPath, const QString& picturePath, const QString& attribute) {
    // The picture is used only when it exists as a file; otherwise the placeholder from the bubble
    // assets is shown, while the link still targets the attachment.
    const QString src = !picturePath.isEmpty() && QFileInfo(picturePath).isFile() ? fileHref(picturePath)
                                                                                 : QStringLiteral("bubble/empty_photo.jpg");
    return QStringLiteral("<a href=\"%1\"><img src=\"%2\" %3 /></a>").arg(fileHref(attachmentPath), src, attribute);
}

// The bubble content of one attachment; "" with show false for a text
// attachment that cannot be read.
QString attachmentContent(const _MsgAttachment& a, const QString& root, bool& show) {
    show = true;
    const QString file = attachmentFileInside(a.localPath, root);
    const QString& mime = a.mime_type;
    if (mime.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
        QString thumb;
        if (!file.isEmpty()) {
            // The thumbnail is made from a copy that points at the checked file; the link keeps
            // the original localPath.
            _MsgAttachment inside = a;
            inside.localPath = file;
            thumb = attachmentThumbnail(inside);
        }
        return pictureLink(a.localPath, thumb, QStringLiteral("style=\"max-width:120px;max-height:120px\""));
    }
    if (mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive))
        return link(fileHref(a.localPath), QStringLiteral("[VIDEO]"));
    if (mime.startsWith(QLatin1String("audio/"), Qt::CaseInsensitive))
        return link(fileHref(a.localPath), QStringLiteral("[AUDIO]"));
    if (isVCardMimeType(mime)) {
        const QString card = file.isEmpty() ? QString() : renderVCardImage(file);
        // A vCard whose picture could not be made falls back to a plain link.
        if (card.isEmpty() || !QFileInfo(card).isFile())
            return link(fileHref(a.localPath), QStringLiteral("[VCARD]"));
        return pictureLink(a.localPath, card, QStringLiteral("style=\"max-width:200px;max-height:200px\""));
    }
    if (mime.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0) {
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            show = false;
            return {};
        }
        QByteArray bytes = f.readAll();
        // Text after the first zero byte is dropped: "hi\0junk" shows as "hi".
        if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
            bytes.truncate(zero);
        return messageTextToHtml(QString::fromUtf8(bytes));
    }
    return link(fileHref(a.localPath), QStringLiteral("[ATTACHMENT]"));
}

}  // namespace

// Rounds up: 50 messages give 1 page, 51 give 2, and 0 give 0.
int bubblePageCount(qsizetype count) { return int((count + kBubblePageSize - 1) / kBubblePageSize); }

QString fileHref(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

QString attachmentFileInside(const QString& localPath, const QString& attachmentRoot) {
    if (localPath.isEmpty() || attachmentRoot.isEmpty())
        return {};
    const QFileInfo info(localPath);
    const QString root = QFileInfo(attachmentRoot).canonicalFilePath();
    const QString file = info.canonicalFilePath();
    // Both paths are canonical, so links and ".." are resolved before the prefix test. The added
    // slash keeps root "/a/file-relay" from matching "/a/file-relay2/x".
    if (root.isEmpty() || file.isEmpty() || !info.isFile() || !file.startsWith(root + QLatin1Char('/')))
        return {};
    return file;
}

QString renderBubblePage(const QList<_MsgMessage*>& messages, int page, const QString& attachmentRoot) {
    const int pageCount = bubblePageCount(messages.size());
    if (page < 1 || page > pageCount)
        return {};
    QString html = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
        "<title>Bubble</title><link href=\"bubble/style.css\" type=\"text/css\" rel=\"stylesheet\"/>"
        "</head><body><a name=\"start\"></a>");
    if (page != 1)
        html += QLatin1String("<p><a href=\"/pre_page\">&lt;&lt;Previous Page</a></p>");
    // Page 3 covers messages 100 to 149; the last page stops at the list size.
    const qsizetype first = qsizetype(page - 1) * kBubblePageSize;
    const qsizetype end = std::min<qsizetype>(messages.size(), first + kBubblePageSize);
    qint64 lastShown = 0;
    for (qsizetype i = first; i < end; ++i) {
        const _MsgMessage& m = *messages[i];
        html += QStringLiteral("<a name=\"sms_%1\"></a>").arg(m.rowid);
        // A message with a non-zero item type is a system line, drawn without a bubble or a date
        // line.
        if (m.item_type != 0) {
            html += QStringLiteral("<div class=\"sysif\">%1</div>").arg(messageTextToHtml(m.displayText()));
            continue;
        }
        const QString sender = bubbleSenderName(m);
        const bool fromMe = m.is_from_me != 0;
        const qint64 t = qint64(m.date) + kMsgEpochOffset;
        // A date line is written when more than 60 seconds have passed since the last one on this
        // page; lastShown starts at 0, so the first message normally gets one.
        if (t - lastShown > 60) {
            html += QStringLiteral("<div class=\"dt\">%1</div>").arg(messageTextToHtml(m.dateLine()));
            lastShown = t;
        }
        QString text = m.plainText();
        if (!m.subject.isEmpty())
            text = QStringLiteral("<Subject:%1>\n").arg(m.subject) + text;
        // A message with neither text nor attachments still gets an empty bubble; one with
        // attachments but no text shows only their bubbles.
        if (!text.isEmpty() || m.attachments.isEmpty())
            html += bubbleHtml(messageTextToHtml(text), fromMe, sender);
        for (const _MsgAttachment* a : m.attachmentIds()) {
            bool show = true;
            const QString content = attachmentContent(*a, attachmentRoot, show);
            if (show)
                html += bubbleHtml(content, fromMe, sender);
        }
    }
    // The /pre_page and /next_page paths are what BubbleViewMgr::onLinkClicked turns into page
    // moves.
    if (page != pageCount)
        html += QLatin1String("<p><a href=\"/next_page\">&gt;&gt;Next Page</a></p>");
    html += QLatin1String("<a name=\"end\"></a></body></html>");
    return html;
}
