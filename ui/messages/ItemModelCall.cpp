/*
 * Serves the call list to a view: each root row is a _CallItemNode holding a copy of one call
 * record, shown across five columns. setCalls sorts the given list by date, newest first, then
 * resetRoots rebuilds the rows and fills calls from it. data formats each column, places an icon
 * only in the Flag column, and leaves every other role to the shared grey row striping.
 */
#include "ItemModelCall.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

ItemModelCall::ItemModelCall(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelCall::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelCall::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Flag"), QStringLiteral("Number"), QStringLiteral("Contact"),
                                    QStringLiteral("Date"), QStringLiteral("Duration")};
    // Vertical headers are left empty; horizontal titles come from the list by section.
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelCall::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _CallItemNode*>(cellNode(index));
    // cellNode gives null for an index without a call node, and every role then returns empty.
    if (!node)
        return {};
    const _CallRecord& c = node->call;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (Column(index.column())) {
        case Flag:
            // A flags value of 4 reads as incoming and 5 as outgoing; any other value, 0 for
            // example, reads as "Blocked".
            return c.flags == 4 ? QStringLiteral("Incoming") : c.flags == 5 ? QStringLiteral("Outgoing") : QStringLiteral("Blocked");
        case Number:
            return c.address;
        case Contact:
            return c.person;
        case Date:
            return modelcells::shortDateTime(c.date);
        case Duration:
            return modelcells::minutesSeconds(c.duration);
        // This case is listed only so the switch covers the whole enum; it falls through to the
        // empty value.
        case ColumnCount:
            break;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() != Flag)
            return {};
        // The icons follow the same three-way split on flags as the text.
        return rowIcon(icons::path(c.flags == 4 ? "call_in.png" : c.flags == 5 ? "call_out.png" : "call_err.png"));
    }
    // Roles not handled above, such as background, come from the grey row table by row number.
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelCall::setCalls(QList<_CallRecord>& list) {
    // A stable sort keeps calls with equal dates in the order the store returned them.
    std::stable_sort(list.begin(), list.end(), [](const _CallRecord& a, const _CallRecord& b) { return a.date > b.date; });
    resetRoots<_CallItemNode>(calls, list);
}
