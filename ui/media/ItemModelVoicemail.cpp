/*
 * Shows voicemails in four columns read from the _Voicemail each row node holds, and takes other
 * roles from modelcells::kGreyRows by row. setVoicemails passes the given list and the voicemails
 * member to resetRoots, keeping the given order.
 */
#include "ItemModelVoicemail.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

ItemModelVoicemail::ItemModelVoicemail(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelVoicemail::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelVoicemail::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Date"),
                                    QStringLiteral("Sender"), QStringLiteral("Duration")};
    // Vertical headers return no data, so only the horizontal header has titles.
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelVoicemail::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _VoicemailItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _Voicemail& v = node->voicemail;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Name:
            return v.fileName;
        case Date:
            return modelcells::shortDateTime(v.date);
        case Sender:
            return v.sender;
        case Duration:
            // The duration is printed as stored, followed by s: 42 shows as 42 s.
            return QStringLiteral("%1 s").arg(v.duration);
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

void ItemModelVoicemail::setVoicemails(const QList<_Voicemail>& list) {
    resetRoots<_VoicemailItemNode>(voicemails, list);
}
