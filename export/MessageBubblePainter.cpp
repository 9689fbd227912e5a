/*
 * Paints a conversation as chat bubbles onto a paged device with one QPainter, keeping a vertical
 * cursor y inside the printable area and starting a new page when the next item does not fit.
 * begin() must come first: it measures the area, resets the page, the cursor and the date mark,
 * and paints page 1's background. paintMessage() then draws system lines, date lines and bubbles,
 * and end() closes the painter. Frames are nine-slice pictures loaded once per process; text is
 * laid out with QTextLayout and drawn onto the page over its frame, split into several bubbles
 * when it is taller than a page.
 */
#include "MessageBubblePainter.h"

#include "core/MessageMarkup.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "export/MessageAssets.h"
#include "export/VCardImage.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QColor kBackground(219, 226, 237);
const QColor kPen(146, 146, 165);

struct Slices {
    int top, right, bottom, left;
    std::array<QImage, 9> pictures;
};

// The bubble pictures, loaded once per process.
struct BubbleSet {
    // The numbers are the pixel sizes of the top, right, bottom and left frame edges; incoming
    // frames are widest at the left (40) and outgoing ones at the right (41).
    Slices incoming{28, 29, 24, 40, {}};
    Slices outgoing{27, 41, 25, 29, {}};
    BubbleSet() {
        for (int i = 0; i < 9; ++i) {
            // Slices are bb1_01.png to bb1_09.png and bb2_01.png to bb2_09.png in row order from
            // the top left, matching the index r*3+c used in drawBubbleFrame; a file that fails to
            // load leaves a null slice.
            incoming.pictures[i].load(bubbleAsset(QStringLiteral("bb1_0%1.png").arg(i + 1)));
            outgoing.pictures[i].load(bubbleAsset(QStringLiteral("bb2_0%1.png").arg(i + 1)));
        }
    }
};

const BubbleSet& bubbles() {
    static const BubbleSet set;  // thread-safe first use
    return set;
}

QFont bubbleFont(int pointSize = 12) {
    QFont f = QGuiApplication::font();
    f.setPointSize(pointSize);
    return f;
}

void drawBubbleFrame(QPainter& p, const QRect& rect, bool outgoing) {
    const Slices& s = outgoing ? bubbles().outgoing : bubbles().incoming;
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    // Corner slices keep their size while the middle column and row stretch. Example: an incoming
    // rect from x 0 to 99 gets columns at 0, 40 and 70, with widths 40, 31 and 29, covering all
    // 100 pixels.
    const int xs[3] = {x1, x1 + s.left, x2 - s.right};
    const int ws[3] = {s.left, x2 - s.right - x1 - s.left + 1, s.right};
    const int ys[3] = {y1, y1 + s.top, y2 - s.bottom};
    const int hs[3] = {s.top, y2 - s.bottom - y1 - s.top + 1, s.bottom};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawImage(QRect(xs[c], ys[r], ws[c], hs[r]), s.pictures[r * 3 + c]);
}

int inset(bool outgoing) { return outgoing ? 20 : 30; }

QImage emptyBubble(bool outgoing, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawBubbleFrame(p, image.rect(), outgoing);
    return image;
}

QImage renderImageBubble(bool outgoing, const QImage& picture, int maxHeight) {
    if (picture.isNull())
        return {};
    QImage pic = picture;
    // A picture taller than maxHeight - 30 is scaled to leave room for the frame, but only when
    // maxHeight exceeds 60. Example: a 1000-pixel photo with maxHeight 700 becomes 670 tall.
    if (pic.height() + 30 > maxHeight && maxHeight > 60)
        pic = pic.scaledToHeight(maxHeight - 30, Qt::SmoothTransformation);
    const int w = pic.width(), h = pic.height();
    // The minimum height of 52 equals the top and bottom slices together in both directions (28 +
    // 24 and 27 + 25), so the corners never overlap.
    QImage image = emptyBubble(outgoing, std::max(w + 50, 90), std::max(h + 30, 52));
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(inset(outgoing), 10, w, h + 10), pic);
    return image;
}

QImage loadPicture(const QString& path) {
    QImage image;
    // JPEG is tried first, then PNG; anything else, including a missing thumbnail, shows the
    // empty_photo.jpg asset.
    if (!image.load(path, "JPEG") && !image.load(path, "PNG"))
        image.load(bubbleAsset(QStringLiteral("empty_photo.jpg")));
    return image;
}

}  // namespace

QString bubbleSenderName(const _MsgMessage& m) {
    // A sender name appears only in group chats, only on incoming messages that have a handle, and
    // it prefers the contact name over the handle id.
    if (!m.chat || !m.chat->isGroup() || m.is_from_me != 0 || !m.handle)
        return {};
    return m.handle->_ct_name.isEmpty() ? m.handle->id : m.handle->_ct_name;
}

QString bubbleText(const _MsgMessage& m) {
    QString text = m.plainText();
    if (!m.subject.isEmpty())
        text = QStringLiteral("<Subject:%1>\n").arg(m.subject) + text;
    return text.trimmed();
}

bool MessageBubblePainter::begin(QPagedPaintDevice* device) {
    printer = device;
    const QPageLayout layout = device->pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const QRect pageRect = layout.paintRectPixels(device->logicalDpiX());
    area = QRect(int(margins.left()), int(margins.top()), int(pageRect.width() - margins.left() - margins.right()),
                 int(pageRect.height() - margins.top() - margins.bottom()));
    y = area.top();
    page = 1;
    // Resetting the date mark gives the first message of each run a date line, as long as its time
    // is over 60.
    lastDateLine = 0;
    if (!painter.begin(device))
        return false;
    painter.setFont(bubbleFont());
    painter.setPen(kPen);
    paintPageBackground();
    return true;
}

void MessageBubblePainter::paintPageBackground() {
    painter.fillRect(area, kBackground);
    // The page number goes right-aligned in an 18-pixel strip just below the area.
    painter.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 18), Qt::AlignRight, QString::number(page));
}

void MessageBubblePainter::ensureSpace(int need) {
    // An item that does not fit in what is left moves whole to a new page; it is never split here,
    // so placeTextBubbles splits tall text itself.
    if (area.height() - y >= need)
        return;
    printer->newPage();
    ++page;
    y = area.top();
    paintPageBackground();
}

bool MessageBubblePainter::end() {
    // Returns true when nothing was painting; otherwise it reports whether QPainter::end()
    // succeeded.
    return !painter.isActive() || painter.end();
}

void MessageBubblePainter::paintMessage(const _MsgMessage& message) {
    // Without a successful begin(), messages are skipped without any error.
    if (!painter.isActive())
        return;
    if (message.item_type != 0) {
        painter.setFont(bubbleFont(10));
        const QString text = message.displayText();
        // The very tall rectangle lets only the width limit wrapping, so h is the full wrapped
        // height; system lines use 10 points, after which the font goes back to 12.
        const int h = painter.boundingRect(QRect(area.left(), 0, area.width(), 1 << 20),
                                           Qt::AlignHCenter | Qt::TextWordWrap, text).height();
        ensureSpace(h + 8);
        painter.drawText(QRect(area.left(), y, area.width(), h), Qt::AlignHCenter | Qt::TextWordWrap, text);
        y += h + 8;
        painter.setFont(bubbleFont());
        return;
    }
    const qint64 t = qint64(message.date) + kMsgEpochOffset;
    // The same 60 rule as the HTML page: a date line only after more than 60 past the last one,
    // which moves the mark.
    if (t - lastDateLine > 60) {
        lastDateLine = int(t);
        ensureSpace(24);
        painter.drawText(QRect(area.left(), y, area.width(), 22), Qt::AlignHCenter,
                         message.dateLine());
        y += 24;
    }
    const QString sender = bubbleSenderName(message);
    // The PDF has no emoji pictures, so every emoji becomes emojiPlaceholder(); the callback
    // ignores both its context pointer and the code.
    const QString text =
        markupEmoji(bubbleText(message), [](void*, const QString&) { return emojiPlaceholder(); }, nullptr);
    if (!text.isEmpty() || message.attachments.isEmpty())
        placeTextBubbles(message, sender, text);

    const bool outgoing = message.is_from_me != 0;
    for (const _MsgAttachment* a : message.attachmentIds()) {
        const QString& mime = a->mime_type;
        if (mime.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
            // The thumbnail is shown, capped by usableHeight() so that one image bubble fits on a
            // page.
            placeBubble(message, sender,
                        renderImageBubble(outgoing, loadPicture(attachmentThumbnail(*a)), usableHeight()));
        } else if (mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive)) {
            placeTextBubbles(message, sender, QStringLiteral("[VIDEO]"));
        } else if (mime.startsWith(QLatin1String("audio/"), Qt::CaseInsensitive)) {
            placeTextBubbles(message, sender, QStringLiteral("[AUDIO]"));
        } else if (isVCardMimeType(mime)) {
            const QString card = renderVCardImage(a->localPath);
            if (QFileInfo(card).isFile())
                placeBubble(message, sender, renderImageBubble(outgoing, loadPicture(card), usableHeight()));
            else
                placeTextBubbles(message, sender, QStringLiteral("[VCARD]"));
        } else if (mime.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0) {
            QFile f(a->localPath);
            // A plain-text attachment prints its contents; a missing or unreadable one gets a null
            // picture, which prints only the sender line and a 10-pixel gap.
            if (QFileInfo(a->localPath).isFile() && f.open(QIODevice::ReadOnly))
                placeTextBubbles(message, sender, QString::fromUtf8(f.readAll()));
            else
                placeBubble(message, sender, {});
        } else {
            placeTextBubbles(message, sender, QStringLiteral("[ATTACHMENT]"));
        }
    }
}

void MessageBubblePainter::placeBubble(const _MsgMessage& message, const QString& sender, const QImage& picture) {
    const bool outgoing = message.is_from_me != 0;
    if (!sender.isEmpty()) {
        ensureSpace(19);
        painter.drawText(QRect(area.left() + 25, y, area.width() - 50, 18), outgoing ? Qt::AlignRight : Qt::AlignLeft,
                         sender);
        y += 19;
    }
    // Only the picture's height must fit; the 10-pixel gap after it may run past the area.
    ensureSpace(picture.height());
    if (!picture.isNull())
        painter.drawImage(outgoing ? area.right() + 1 - picture.width() : area.left(), y, picture);
    y += picture.height() + 10;
}

void MessageBubblePainter::placeTextBubbles(const _MsgMessage& message, const QString& sender, const QString& text) {
    const bool outgoing = message.is_from_me != 0;
    // Bubbles take at most 80 percent of the area width, and lines wrap 50 pixels narrower for the
    // frame. Example: an area 700 wide gives 560-pixel bubbles and 510-pixel lines.
    const int maxWidth = int(area.width() * 0.8);
    // Laid out once; the lines are then cut into bubbles that each fit a page.
    QString laid = text;
    // Line separators keep the whole text one paragraph, so QTextLayout breaks lines there instead
    // of dropping the newlines.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, bubbleFont(), printer);
    QTextOption option;
    // Long unbroken strings may break mid-word, so no line is wider than the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (qreal top = 0;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth - 50);
        line.setPosition(QPointF(0, top));
        top += line.height();
    }
    layout.endLayout();

    const int senderHeight = sender.isEmpty() ? 0 : 19;
    // The text height a fresh page can hold once the frame's 20 pixels and any sender line are
    // taken out, never below 20.
    const int pageTextHeight = std::max(usableHeight() - 20 - senderHeight, 20);
    const qreal total = layout.lineCount() ? layout.lineAt(layout.lineCount() - 1).y() + layout.lineAt(layout.lineCount() - 1).height() : 0;
    int first = 0;
    do {
        // A text that fits one page goes whole onto this page or the next;
        // a longer one fills what is left of this page first.
        int limit = pageTextHeight;
        // Example: with pageTextHeight 980, a 500-pixel text keeps limit 980. A 1500-pixel text
        // with 300 pixels left on the page gets limit 280 for its first chunk, unless that is
        // under three lines' height, in which case the chunk moves to a new page.
        if (total > pageTextHeight)
            limit = std::max(area.height() - y - 20 - senderHeight, 0);
        if (limit < 3 * QFontMetrics(bubbleFont(), printer).height())
            limit = pageTextHeight;
        const qreal chunkTop = layout.lineCount() ? layout.lineAt(first).y() : 0;
        int last = first;
        qreal width = 0;
        for (; last < layout.lineCount(); ++last) {
            const QTextLine line = layout.lineAt(last);
            // Each chunk takes at least one line even if that line alone exceeds the limit, so the
            // loop always advances.
            if (last > first && line.y() + line.height() - chunkTop > limit)
                break;
            width = std::max(width, line.naturalTextWidth());
        }
        const qreal height = last > first ? layout.lineAt(last - 1).y() + layout.lineAt(last - 1).height() - chunkTop : 0;
        // The frame is the widest line plus 50 by the chunk height plus 20, with the same 90 by 52
        // minimum as image bubbles.
        const QImage frame = emptyBubble(outgoing, std::max(int(std::ceil(width)) + 50, 90),
                                         std::max(int(std::ceil(height)) + 20, 52));
        placeBubble(message, sender, frame);
        // Drawn on the page itself, after the frame, so the text stays text.
        const int x = outgoing ? area.right() + 1 - frame.width() : area.left();
        // placeBubble has moved y below the frame and its 10-pixel gap, so this recovers the
        // frame's top on whichever page it landed.
        const int top = y - frame.height() - 10;
        painter.save();
        painter.setPen(Qt::black);
        painter.setClipRect(QRect(x, top, frame.width(), frame.height()));
        for (int i = first; i < last; ++i)
            layout.lineAt(i).draw(&painter, QPointF(x + inset(outgoing), top + 10 - chunkTop));
        painter.restore();
        first = last;
    } while (first < layout.lineCount());
}
