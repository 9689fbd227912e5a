#pragma once
// Small helpers of the item-model tests.
#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QVariant>

namespace modeltest {

inline QString text(const QAbstractItemModel& m, int row, int column, const QModelIndex& parent = {},
                    int role = Qt::DisplayRole) {
    return m.data(m.index(row, column, parent), role).toString();
}
inline QColor background(const QAbstractItemModel& m, int row, const QModelIndex& parent = {}) {
    const QVariant v = m.data(m.index(row, 0, parent), Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}
// A decoration as an image, whether the model gives a pixmap, image or icon.
inline QImage decoration(const QAbstractItemModel& m, int row, int column = 0, const QModelIndex& parent = {}) {
    const QVariant v = m.data(m.index(row, column, parent), Qt::DecorationRole);
    if (v.canConvert<QPixmap>() && v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    return {};
}
// A resource picture scaled as the row icons are.
inline QImage icon18(const QString& resource) {
    return QImage(resource).scaledToWidth(18, Qt::FastTransformation);
}
inline bool sameImage(const QImage& a, const QImage& b) {
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace modeltest
