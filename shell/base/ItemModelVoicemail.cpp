#include "ItemModelVoicemail.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

ItemModelVoicemail::ItemModelVoicemail(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelVoicemail::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelVoicemail::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name");
    case Date:
        return QStringLiteral("Date");
    case Sender:
        return QStringLiteral("Sender");
    case Duration:
        return QStringLiteral("Duration");
    }
    return {};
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
            return QStringLiteral("%1 s").arg(v.duration);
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

void ItemModelVoicemail::setVoicemails(const QList<_Voicemail>& list) {
    beginResetModel();
    deleteAllRoots();
    voicemails = list;
    roots.reserve(voicemails.size());
    for (const _Voicemail& v : std::as_const(voicemails))
        roots.append(new _VoicemailItemNode(v));
    endResetModel();
}
