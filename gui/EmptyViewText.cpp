/*
 * Paints a centred placeholder text over an item view's viewport while its model has no rows under
 * the view's root.
 */
#include "EmptyViewText.h"

#include <QAbstractItemView>
#include <QPainter>

QString EmptyViewText::text() { return tr("No items"); }

void EmptyViewText::paint(QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    // With no model or any row under the root nothing is painted, and the view's own painting
    // stands.
    if (!model || model->rowCount(view.rootIndex()) > 0)
        return;
    QPainter painter(view.viewport());
    painter.setPen(view.palette().color(QPalette::PlaceholderText));
    painter.drawText(view.viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}
