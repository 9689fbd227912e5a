#pragma once
// The message list of the messages page: a flat list of the shown
// conversation's messages. Holds pointers into the page's message store,
// which the page keeps alive until it resets this model. GUI thread only.
#include <QAbstractItemModel>
#include <QList>

struct _MsgMessage;

class ItemModelSms : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Date, Flag, Contact, Content, ColumnCount };

    explicit ItemModelSms(QObject* parent = nullptr);

    // Column 0 carries the row's message as internal pointer, other columns none.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column-0 index of row, invalid outside the rows.
    QModelIndex rowIndex(int row) const;
    // Shows messages in the given order (not owned).
    void setMessages(const QList<_MsgMessage*>& list);
    void clear();

    QList<_MsgMessage*> messages;
};
