#pragma once
// Lays messages out as chat bubbles on the pages of a printer or PDF writer:
// received messages against the left edge, the user's own against the right,
// date lines, sender names in group chats, centred system notices and a page
// number under each page. Bubble frames are drawn from the nine-slice
// pictures of the bubble assets; texts are drawn as text, so a PDF keeps
// them searchable. A text too tall for one page continues in further bubbles
// on the next pages; a picture too tall is scaled down to fit.
//
// One painter serves one document: begin(), paintMessage() per message in
// order, end(). It runs on the thread that owns the device (the GUI thread
// for printing, the export thread for PDF files).
#include <QPainter>
#include <QRect>

class QPagedPaintDevice;
struct _MsgMessage;

// The name shown above a bubble: only for a received message of a group chat
// that has a sender handle; the handle's contact name, else its id.
QString bubbleSenderName(const _MsgMessage& message);
// The text of a message's text bubble: "<Subject:...>" and a line break when
// there is a subject, then the text without attachment marks, trimmed.
QString bubbleText(const _MsgMessage& message);

struct MessageBubblePainter {
    QPagedPaintDevice* printer = nullptr;  // not owned
    QPainter painter;
    QRect area;         // content area of every page, device pixels
    int y = 0;          // top of the next thing to draw
    int page = 1;
    int lastDateLine = 0;  // Unix time of the last date line, 0 at begin

    // Starts painting page 1. False when the painter cannot start on the
    // device; then nothing is painted.
    bool begin(QPagedPaintDevice* device);
    void paintMessage(const _MsgMessage& message);
    // Ends painting (a PDF is finished, a print job sent). False when the
    // device reported a failure.
    bool end();

    // Starts a new page when need pixels do not fit below y.
    void ensureSpace(int need);

private:
    void paintPageBackground();
    void placeBubble(const _MsgMessage& message, const QString& sender, const QImage& picture);
    void placeTextBubbles(const _MsgMessage& message, const QString& sender, const QString& text);
    int usableHeight() const { return area.height() - area.top(); }
};
