#include "ItemModelRecording.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QFileInfo>
#include <QSize>

ItemModelRecording::ItemModelRecording(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelRecording::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelRecording::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Date:
        return QStringLiteral("Date");
    case Duration:
        return QStringLiteral("Duration");
    }
    return {};
}

QVariant ItemModelRecording::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _RecordingItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _Recording& r = node->recording;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Name:
            return r.path.isEmpty() ? modelcells::shortDateTime(r.date) : QFileInfo(r.path).fileName();
        case Date:
            return modelcells::shortDateTime(r.date);
        case Duration:
            return QStringLiteral("%1 s").arg(r.duration);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        return index.column() == Name ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kWhite : modelcells::kLightGrey);
    case Qt::SizeHintRole:
        return QSize(0, 25);
    default:
        return {};
    }
}

void ItemModelRecording::setRecordings(const QList<_Recording>& list) {
    beginResetModel();
    deleteAllRoots();
    recordings = list;
    roots.reserve(recordings.size());
    for (const _Recording& r : std::as_const(recordings))
        roots.append(new _RecordingItemNode(r));
    endResetModel();
}
