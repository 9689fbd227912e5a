/*
 * Serves a grid of photo or video thumbnails without reading files itself. data() returns a cached
 * pixmap or a placeholder, records which rows wait for which file, and emits thumbnailWanted for
 * that file and for the rows read ahead. thumbnailRead() caches the decoded picture and refreshes
 * the rows that wait for it. asked_ stops a file from being requested twice while its answer is
 * pending, and its stale flag makes an answer that predates a change get dropped.
 */
#include "ItemModelPhotoIcon.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

namespace {
// About a thousand 128-pixel thumbnails: several screens of a large album.
constexpr qsizetype kThumbnailCacheKiB = 64 * 1024;
}  // namespace

// QCache counts its limit in the same unit as the cost given on each insert, which is KiB here.
ItemModelPhotoIcon::ItemModelPhotoIcon(QObject* parent) : AbsTreeItemModel(parent), thumbnails_(kThumbnailCacheKiB) {
    // Any row removal or reset forgets every picture, because row numbers and paths no longer
    // match.
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ItemModelPhotoIcon::forgetAll);
    connect(this, &QAbstractItemModel::modelReset, this, &ItemModelPhotoIcon::forgetAll);
}

const QString& ItemModelPhotoIcon::thumbnailOf(int row) const {
    return static_cast<const _PhotoIconItemNode*>(roots.at(row))->thumbnailPath;
}

QVariant ItemModelPhotoIcon::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _PhotoIconItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _Photo& p = node->photo;
    switch (role) {
    case Qt::DisplayRole:
        // Names longer than 15 characters are cut to 15 and get an ellipsis, so a 20-character
        // name shows as 18 characters.
        return p.name.size() > 15 ? p.name.left(15) + QStringLiteral("...") : p.name;
    case Qt::ToolTipRole:
        return QStringLiteral("Name:%1\nDate:%2\nPath:%3").arg(p.name, modelcells::shortDateTime(p.date), p.path);
    case Qt::DecorationRole: {
        const QString& file = node->thumbnailPath;
        const QPixmap* cached = thumbnails_.object(file);
        // An empty path means no thumbnail has been written yet. A file known to be unreadable is
        // not asked for again until updateThumbnail clears it.
        if (!cached && !file.isEmpty() && !unreadable_.contains(file)) {
            QList<int>& rows = awaited_[file];
            // Each row is recorded once per file, so thumbnailRead signals exactly the rows that
            // painted the placeholder.
            if (!rows.contains(index.row()))
                rows.append(index.row());
            want(file, true);
        }
        // This runs on every decoration fetch, even a cached one, so the read-ahead window keeps
        // moving while the grid scrolls.
        readAhead(index.row());
        // A pixmap: the view paints it as it is, with no conversion per paint.
        static const QPixmap placeholder(icons::path("empty_photo.jpg"));
        return cached ? *cached : placeholder;
    }
    default:
        return {};
    }
}

void ItemModelPhotoIcon::want(const QString& file, bool shown) const {
    // While an answer is pending, a repeated request is skipped, including the shown flag it
    // carries.
    if (asked_.contains(file))
        return;
    asked_.insert(file, false);
    emit const_cast<ItemModelPhotoIcon*>(this)->thumbnailWanted(file, shown);
}

// Asks for the rows after row once it nears the end of those read ahead, so
// a scrolled grid finds its next screens decoded.
void ItemModelPhotoIcon::readAhead(int row) const {
    // While row lies past the window start and at least half of kReadAhead rows remain before its
    // end, nothing happens: with aheadTo_ at 300, rows up to 172 return early.
    if (row > aheadFrom_ && row + kReadAhead / 2 <= aheadTo_)
        return;
    aheadFrom_ = row;
    aheadTo_ = std::min(row + kReadAhead, int(roots.size()) - 1);
    for (int r = row + 1; r <= aheadTo_; ++r) {
        const QString& file = thumbnailOf(r);
        if (!file.isEmpty() && !thumbnails_.contains(file) && !unreadable_.contains(file))
            want(file, false);
    }
}

void ItemModelPhotoIcon::thumbnailRead(const QString& file, const QImage& image) {
    // An answer for a file that was not asked for, or was already answered, is ignored.
    const auto asked = asked_.constFind(file);
    if (asked == asked_.cend())
        return;
    const bool stale = *asked;
    asked_.erase(asked);
    if (stale) {
        // Read before the file changed: asked again for the rows that wait.
        if (awaited_.contains(file))
            want(file, true);
        return;
    }
    // The waiting rows are taken before the image is checked, so a null answer clears them as
    // well.
    const QList<int> rows = awaited_.take(file);
    if (image.isNull()) {
        unreadable_.insert(file);
        return;
    }
    // The cost is the image size in KiB, with a minimum of 1: a 128x128 image at 4 bytes per pixel
    // costs 64.
    thumbnails_.insert(file, new QPixmap(QPixmap::fromImage(image)),
                       std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    for (int row : rows)
        if (row < roots.size() && thumbnailOf(row) == file) {
            const QModelIndex index = indexOfNode(roots[row]);
            emit dataChanged(index, index);
        }
}

void ItemModelPhotoIcon::forgetAll() {
    thumbnails_.clear();
    unreadable_.clear();
    awaited_.clear();
    // Pending requests are kept but marked stale, so their answers after a refill are dropped.
    for (bool& stale : asked_)
        stale = true;
    aheadFrom_ = aheadTo_ = -1;
}

void ItemModelPhotoIcon::appendNode(_PhotoIconItemNode* node) {
    node->parent = nullptr;
    roots.append(node);
}

QList<_Photo> ItemModelPhotoIcon::photos() const {
    QList<_Photo> out;
    out.reserve(roots.size());
    for (const _ItemNode* n : roots)
        out.append(static_cast<const _PhotoIconItemNode*>(n)->photo);
    return out;
}

void ItemModelPhotoIcon::updateThumbnail(int row) {
    if (row < 0 || row >= roots.size())
        return;
    const QString& file = thumbnailOf(row);
    // The next data() call for this row asks for the file again. A pending request is marked stale
    // so its older answer is not shown.
    thumbnails_.remove(file);
    unreadable_.remove(file);
    if (const auto asked = asked_.find(file); asked != asked_.end())
        *asked = true;
    const QModelIndex index = indexOfNode(roots[row]);
    emit dataChanged(index, index);
}
