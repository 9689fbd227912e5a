#pragma once
// Contacts as business cards on printer pages: two cards to a row, as many
// rows as fit the page (four on A4 portrait, two on landscape), each card a
// grey-bordered picture with the photo at the left and the name,
// organisation, birthday, phones, e-mail and address at the right. Text is
// drawn as text, so a PDF of the cards can be searched and copied.
//
// Used on one thread per document (the GUI thread for printing, the export
// worker for PDF); it touches no widget.
#include "core/Contact.h"

#include <QImage>
#include <QPainter>
#include <QRect>

class QPagedPaintDevice;

class ContactCardPainter {
public:
    // Lays the page out and starts painting; false when the device cannot
    // be painted on (a PDF file that cannot be created), and later cards
    // then paint nothing.
    bool begin(QPagedPaintDevice* printer);
    // Draws the next card, starting a new page when the current one is full.
    void paintCard(const pim::_Contact& contact);
    // Ends painting, which completes the document; false when that failed.
    bool end();

    int cardsPerPage() const { return 2 * rows_; }
    QSize cardSize() const { return {cardWidth_, cardHeight_}; }

private:
    QPagedPaintDevice* printer_ = nullptr;
    QPainter painter_;
    QRect area_;
    int cards_ = 0;
    int columnGap_ = 0;
    int rowGap_ = 0;
    int cardWidth_ = 0;
    int cardHeight_ = 0;
    int rowTop_ = 0;
    int rows_ = 4;
};

// Draws one card into rect on painter.
void drawContactCard(QPainter& painter, const QRect& rect, const pim::_Contact& contact);
// One card as a picture of the given size.
QImage renderContactCard(int width, int height, const pim::_Contact& contact);
// Draws label in bold italic at (x, y), then value in normal type: on the
// label's line (cut at the column's end) with sameLine, else word-wrapped
// beside it. Returns the height used. Changes the font's weight and style.
int drawLabeledText(QPainter* painter, QFont* font, int x, int y, int width, const QString& label,
                    const QString& value, bool sameLine);
