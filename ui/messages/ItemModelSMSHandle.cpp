/*
 * Builds the conversation list as one root row per chat group, each row holding that group's chat
 * pointers and its latest date. A row's text is the first chat's display name, and its icon shows
 * whether that first chat is a group. setChats replaces every row inside a model reset and orders
 * the groups with chatGroupNewerFirst. Rows are created with type 1, which the messages page
 * checks before it casts a row to a conversation node.
 */
#include "ItemModelSMSHandle.h"

#include "core/MsgChat.h"
#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

ItemModelSMSHandle::_HandleItemNode::_HandleItemNode(const QList<_MsgChat*>& chats, int lastDate)
    : _ItemNode(1, chats.isEmpty() || !chats.first() ? QString() : chats.first()->displayName(false), nullptr),
      chats(chats),
      lastDate(lastDate) {}

ItemModelSMSHandle::ItemModelSMSHandle(QObject* parent) : AbsTreeItemModel(parent) {}

QVariant ItemModelSMSHandle::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _HandleItemNode*>(cellNode(index));
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text;
    case Qt::DecorationRole:
        // A row without a first chat gets no icon.
        if (node->chats.isEmpty() || !node->chats.first())
            return {};
        return rowIcon(icons::path(node->chats.first()->isGroup() ? "group.png" : "sms_handle.png"));
    case Qt::BackgroundRole:
        // Stripes are offset by the node type: with type 1, row 0 gives (0 + 1) % 2 = 1, pale
        // blue, and row 1 gives white.
        return modelcells::solid((index.row() + node->type) % 2 ? modelcells::kPaleBlue : modelcells::kWhite);
    default:
        return {};
    }
}

void ItemModelSMSHandle::setChats(QList<MsgChatGroup>& list) {
    beginResetModel();
    // The old nodes are freed between begin and end of the reset, so no view ever reads a freed
    // node.
    deleteAllRoots();
    // Groups with equal order under chatGroupNewerFirst keep their incoming order.
    std::stable_sort(list.begin(), list.end(), chatGroupNewerFirst);
    roots.reserve(list.size());
    for (const MsgChatGroup& group : std::as_const(list))
        roots.append(new _HandleItemNode(group.first, group.second));
    endResetModel();
}
