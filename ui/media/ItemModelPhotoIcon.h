#pragma once
// The icon grid of the selected album's pictures or videos. Thumbnails are
// files the page's thumbnail thread writes; the rows hold only their paths.
// The model reads no file: it asks for a thumbnail with thumbnailWanted()
// (for a row shown, and for the rows after it, read ahead) and shows the
// placeholder until thumbnailRead() brings the picture; the page has them
// decoded off the GUI thread (ThumbnailReader). Pictures are kept in a
// bounded cache, so a scrolled or repainted row is not decoded again. Filled
// by appending, like ItemModelMusic. GUI thread only.
#include "core/Photo.h"
#include "gui/AbsTreeItemModel.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>

class ItemModelPhotoIcon : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _PhotoIconItemNode : _ItemNode {
        _PhotoIconItemNode(const _Photo& photo, const QString& thumbnailPath)
            : _ItemNode(0, photo.name, nullptr), photo(photo), thumbnailPath(thumbnailPath) {}
        _Photo photo;
        QString thumbnailPath;  // local file of this item's thumbnail, once written
    };

    // Rows asked for ahead of one shown: some ten screens of the grid, so a
    // scrolled grid finds its next screens decoded.
    static constexpr int kReadAhead = 256;

    explicit ItemModelPhotoIcon(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends node as the last row (the model owns it) without a signal.
    void appendNode(_PhotoIconItemNode* node);
    // Copies of every row's photo, in row order.
    QList<_Photo> photos() const;
    // How many thumbnail files rows were shown without are still awaited.
    int thumbnailsAwaited() const { return int(awaited_.size()); }

public slots:
    // The thumbnail of row was written: its decoded picture is dropped and
    // views fetch the decoration again. A row outside the grid (left from
    // before a refill) is ignored.
    void updateThumbnail(int row);
    // The answer to thumbnailWanted(file): the decoded picture, or a null
    // image for a file that could not be read (shown with the placeholder
    // until its row is updated).
    void thumbnailRead(const QString& file, const QImage& image);

signals:
    // Asks for file to be decoded and given to thumbnailRead(): for a row
    // shown, or read ahead of the rows shown.
    void thumbnailWanted(const QString& file, bool shown);

private:
    const QString& thumbnailOf(int row) const;
    void want(const QString& file, bool shown) const;
    void readAhead(int row) const;
    void forgetAll();

    // Decoded thumbnails by file, cost in KiB. Emptied whenever rows go or the
    // model is reset, so a refilled grid never shows an older picture.
    mutable QCache<QString, QPixmap> thumbnails_;
    // Files asked for and not answered yet; true when the file changed (or
    // the grid was refilled) since: that answer is stale.
    mutable QHash<QString, bool> asked_;
    mutable QHash<QString, QList<int>> awaited_;  // rows shown without their file's picture
    mutable QSet<QString> unreadable_;
    mutable int aheadFrom_ = -1;  // rows read ahead: aheadFrom_ + 1 to aheadTo_
    mutable int aheadTo_ = -1;
};
