/*
 * Shows voice recordings in three columns from the _Recording each row node holds, and takes other
 * roles from modelcells::kGreyRows by row. setRecordings passes the given list and the recordings
 * member to resetRoots, keeping the given order.
 */
#include "ItemModelRecording.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QFileInfo>

ItemModelRecording::ItemModelRecording(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelRecording::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelRecording::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Duration")};
    // Vertical headers get no text.
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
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
            // A recording without a path is named by its date. Otherwise it is named by the last
            // path component, so dir/a.m4a shows as a.m4a.
            return r.path.isEmpty() ? modelcells::shortDateTime(r.date) : QFileInfo(r.path).fileName();
        case Date:
            return modelcells::shortDateTime(r.date);
        case Duration:
            // The duration is printed as stored, followed by s, with no minute formatting: 75
            // shows as 75 s.
            return QStringLiteral("%1 s").arg(r.duration);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        // Only the Name column carries an icon.
        return index.column() == Name ? QVariant(rowIcon(icons::path("file.png"))) : QVariant();
    }
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelRecording::setRecordings(const QList<_Recording>& list) {
    resetRoots<_RecordingItemNode>(recordings, list);
}
