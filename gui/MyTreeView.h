#pragma once
// QTreeView that announces selection changes and context-menu requests as
// signals, emitted before the view's own handling, on the GUI thread. While
// its model has no rows it says so in the middle of the view.
#include <QItemSelection>
#include <QTreeView>

class MyTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit MyTreeView(QWidget* parent = nullptr);

signals:
    void onSelectionChanged(const QItemSelection&, const QItemSelection&);
    // The receiver shows its menu at the mouse cursor.
    void createContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
