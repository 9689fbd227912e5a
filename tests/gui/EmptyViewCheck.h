#pragma once
// Whether an item view shows its "No items" text: grabs the viewport as it
// is painted and finds ink inside the text's centred box and nowhere else.
#include "gui/EmptyViewText.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

inline ::testing::AssertionResult showsEmptyViewText(QAbstractItemView& view) {
    QWidget* port = view.viewport();
    const QImage shot = port->grab().toImage();
    const QRect box = QFontMetrics(port->font())
                          .boundingRect(port->rect(), Qt::AlignCenter | Qt::TextWordWrap, EmptyViewText::text())
                          .adjusted(-2, -2, 2, 2);
    const QRgb background = port->palette().color(port->backgroundRole()).rgb();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != background)
                ++(box.contains(x, y) ? inside : outside);
    if (inside > 0 && outside == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << inside << " pixels drawn in the text's box, " << outside << " elsewhere";
}
