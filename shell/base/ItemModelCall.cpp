#include "ItemModelCall.h"

#include "shell/base/ModelCells.h"
#include "shell/base/ModelIcons.h"

#include <QSize>

#include <algorithm>

ItemModelCall::ItemModelCall(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelCall::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelCall::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Flag:
        return QStringLiteral("Flag");
    case Number:
        return QStringLiteral("Number");
    case Contact:
        return QStringLiteral("Contact");
    case Date:
        return QStringLiteral("Date");
    case Duration:
        return QStringLiteral("Duration");
    }
    return {};
}

QVariant ItemModelCall::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _CallItemNode*>(cellNode(index));
    if (!node)
        return {};
    const _CallRecord& c = node->call;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Flag:
            return c.flags == 4 ? QStringLiteral("Incoming") : c.flags == 5 ? QStringLiteral("Outgoing") : QStringLiteral("Blocked");
        case Number:
            return c.address;
        case Contact:
            return c.person;
        case Date:
            return modelcells::shortDateTime(c.date);
        case Duration:
            return modelcells::minutesSeconds(c.duration);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() != Flag)
            return {};
        return rowIcon(icons::path(c.flags == 4 ? "call_in.png" : c.flags == 5 ? "call_out.png" : "call_err.png"));
    case Qt::BackgroundRole:
        return modelcells::solid(index.row() % 2 ? modelcells::kWhite : modelcells::kLightGrey);
    case Qt::SizeHintRole:
        return QSize(0, 25);
    default:
        return {};
    }
}

void ItemModelCall::setCalls(QList<_CallRecord>& list) {
    beginResetModel();
    deleteAllRoots();
    std::stable_sort(list.begin(), list.end(), [](const _CallRecord& a, const _CallRecord& b) { return a.date > b.date; });
    calls = list;
    roots.reserve(calls.size());
    for (const _CallRecord& c : std::as_const(calls))
        roots.append(new _CallItemNode(c));
    endResetModel();
}
