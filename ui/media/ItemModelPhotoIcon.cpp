#include "ItemModelPhotoIcon.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {
// About a thousand 128-pixel thumbnails: several screens of a large album.
constexpr qsizetype kThumbnailCacheKiB = 64 * 1024;
}  // namespace

ItemModelPhotoIcon::ItemModelPhotoIcon(QObject* parent) : AbsTreeItemModel(parent), thumbnails_(kThumbnailCacheKiB) {
    const auto forget = [this] { thumbnails_.clear(); };
    connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(this, &QAbstractItemModel::modelReset, this, forget);
}

QVariant ItemModelPhotoIcon::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _PhotoIconItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _Photo& p = node->photo;
    switch (role) {
    case Qt::DisplayRole:
        return p.name.size() > 15 ? p.name.left(15) + QStringLiteral("...") : p.name;
    case Qt::ToolTipRole:
        return QStringLiteral("Name:%1\nDate:%2\nPath:%3").arg(p.name, modelcells::shortDateTime(p.date), p.path);
    case Qt::DecorationRole: {
        if (const QImage* cached = thumbnails_.object(node->thumbnailPath))
            return *cached;
        if (!node->thumbnailPath.isEmpty() && QFileInfo::exists(node->thumbnailPath)) {
            const QImage thumb(node->thumbnailPath, "JPEG");
            if (!thumb.isNull()) {
                const qsizetype cost = std::max<qsizetype>(1, thumb.sizeInBytes() / 1024);
                thumbnails_.insert(node->thumbnailPath, new QImage(thumb), cost);
                return thumb;
            }
        }
        static const QImage placeholder(icons::path("empty_photo.jpg"));
        return placeholder;
    }
    default:
        return {};
    }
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
    thumbnails_.remove(static_cast<const _PhotoIconItemNode*>(roots[row])->thumbnailPath);
    const QModelIndex index = indexOfNode(roots[row]);
    emit dataChanged(index, index);
}
