/*
 * Presents the shown conversation's messages as a flat table model over message pointers it does
 * not own. index puts the row's message into column-0 indexes only, which is where the messages
 * page reads its selection from. data turns each column into text through cellText and chooses the
 * icon through iconOf. setMessages and clear replace the whole pointer list inside a model reset.
 * The list's order is the order the page passed in; the model does no sorting of its own.
 */
#include "ItemModelSms.h"

#include "core/MsgChat.h"
#include "core/MsgMessage.h"
#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QSize>

ItemModelSms::ItemModelSms(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex ItemModelSms::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    // Only column 0 carries the message pointer; other columns carry null, so selections must be
    // read through column 0.
    return createIndex(row, column, column == 0 ? messages[row] : nullptr);
}

QModelIndex ItemModelSms::parent(const QModelIndex&) const {
    // Every index is top level, so no index has a parent.
    return {};
}

int ItemModelSms::rowCount(const QModelIndex& parent) const {
    // A flat list: no index has children, whatever its column.
    return parent.isValid() ? 0 : int(messages.size());
}

int ItemModelSms::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelSms::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Date"), QStringLiteral("Flag"),
                                    QStringLiteral("Contact"), QStringLiteral("Content")};
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

namespace {

QString cellText(const _MsgMessage& m, int column) {
    switch (ItemModelSms::Column(column)) {
    case ItemModelSms::Date:
        return modelcells::shortDateTime(m.dateTime());
    case ItemModelSms::Flag:
        // Entries whose item_type is not 0 have no direction in the Flag column.
        if (m.item_type != 0)
            return {};
        return m.is_from_me ? QStringLiteral("To") : QStringLiteral("From");
    case ItemModelSms::Contact:
        // For such entries the Contact column names the chat they belong to, or is empty without a
        // chat.
        if (m.item_type != 0)
            return m.chat ? m.chat->displayName(false) : QString();
        return m.chatLabel();
    case ItemModelSms::Content:
        return m.displayText();
    case ItemModelSms::ColumnCount:
        break;
    }
    return {};
}

QString iconOf(const _MsgMessage& m) {
    // The service is compared ignoring case; any service other than iMessage gets the SMS icons.
    const bool imessage = m.service.compare(QLatin1String("iMessage"), Qt::CaseInsensitive) == 0;
    if (imessage)
        return icons::path(m.is_from_me ? "imsg-send.png" : "imsg-rec.png");
    return icons::path(m.is_from_me ? "icon_sms-sent.png" : "icon_sms-receive.png");
}

}  // namespace

QVariant ItemModelSms::data(const QModelIndex& index, int role) const {
    // Indexes from another model, or rows beyond the current list, such as after a reset, give
    // empty data rather than a read out of range.
    if (!index.isValid() || index.model() != this || index.row() >= messages.size() || index.column() >= ColumnCount)
        return {};
    const _MsgMessage* m = messages[index.row()];
    if (!m)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(*m, index.column());
    case Qt::DecorationRole:
        // Only the Date column shows the direction icon.
        return index.column() == Date ? QVariant(rowIcon(iconOf(*m))) : QVariant();
    case Qt::BackgroundRole:
        // Messages from the device owner get a pale green background.
        return modelcells::solid(m->is_from_me ? modelcells::kPaleGreen : modelcells::kWhite);
    case Qt::ForegroundRole:
        // Salvaged messages are drawn in red text.
        return m->isSalvaged ? modelcells::solid(qRgb(255, 0, 0)) : QVariant();
    case Qt::SizeHintRole:
        // Rows are 23 pixels high; the width of 0 leaves column widths to the view.
        return QSize(0, 23);
    default:
        return {};
    }
}

QModelIndex ItemModelSms::rowIndex(int row) const {
    // A negative row or one past the end gives an invalid index.
    if (row < 0 || row >= messages.size())
        return {};
    return createIndex(row, 0, messages[row]);
}

void ItemModelSms::setMessages(const QList<_MsgMessage*>& list) {
    beginResetModel();
    // Only pointers are copied; the messages must outlive the next reset.
    messages = list;
    endResetModel();
}

void ItemModelSms::clear() {
    beginResetModel();
    messages.clear();
    endResetModel();
}
