#pragma once
// The icon grid of the selected album's pictures or videos. Thumbnails are
// files the page's thumbnail thread writes; the rows hold only their paths,
// and the pictures decoded for painting are kept in a bounded cache so a
// scrolled or repainted row is not decoded again. Filled by appending, like
// ItemModelMusic. GUI thread only.
#include "core/Photo.h"
#include "gui/AbsTreeItemModel.h"

#include <QCache>
#include <QImage>

class ItemModelPhotoIcon : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _PhotoIconItemNode : _ItemNode {
        _PhotoIconItemNode(const _Photo& photo, const QString& thumbnailPath)
            : _ItemNode(0, photo.name, nullptr), photo(photo), thumbnailPath(thumbnailPath) {}
        _Photo photo;
        QString thumbnailPath;  // local file of this item's thumbnail, once written
    };

    explicit ItemModelPhotoIcon(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends node as the last row (the model owns it) without a signal.
    void appendNode(_PhotoIconItemNode* node);
    // Copies of every row's photo, in row order.
    QList<_Photo> photos() const;

public slots:
    // The thumbnail of row was written: its decoded picture is dropped and
    // views fetch the decoration again. A row outside the grid (left from
    // before a refill) is ignored.
    void updateThumbnail(int row);

private:
    // Decoded thumbnails by file, cost in KiB. Emptied whenever rows go or the
    // model is reset, so a refilled grid never shows an older picture.
    mutable QCache<QString, QImage> thumbnails_;
};
