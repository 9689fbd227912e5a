#pragma once
// The conversation list of the messages page: one row per conversation (the
// chats of one chat identifier), newest first. Points into the page's message
// store, which the page keeps alive until it resets this model. GUI thread only.
#include "core/MsgStore.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelSMSHandle : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _HandleItemNode : _ItemNode {
        _HandleItemNode(const QList<_MsgChat*>& chats, int lastDate);
        QList<_MsgChat*> chats;  // not owned
        qint32 lastDate;         // newest last-message date, seconds since 2001
    };

    explicit ItemModelSMSHandle(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Sorts list in place, newest conversation first, and shows it.
    void setChats(QList<MsgChatGroup>& list);
};
