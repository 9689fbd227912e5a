#pragma once
// The short text an item view shows, centred, while its model has no rows, so
// that an empty page reads as empty rather than as not yet loaded. GUI thread.
#include <QCoreApplication>

class QAbstractItemView;

class EmptyViewText {
    Q_DECLARE_TR_FUNCTIONS(EmptyViewText)
public:
    static QString text();
    // Paints the text over view's viewport when view has a model without
    // rows under its root; call at the end of the view's paintEvent.
    static void paint(QAbstractItemView& view);
};
