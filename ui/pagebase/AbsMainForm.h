#pragma once
// Base of every page shown in the main window's page area.
#include "gui/AbsTreeItemModel.h"

#include <QAction>
#include <QList>
#include <QWidget>

class AbsMainForm : public QWidget {
    Q_OBJECT
public:
    explicit AbsMainForm(QWidget* parent = nullptr) : QWidget(parent) {}

    // The page's actions (owned by the page): all of them go into the tree's
    // context menu, those with an icon onto the tool bar too.
    virtual QList<QAction*> toolbarActions() = 0;

signals:
    // A page that backs its data up into a local database emits this with
    // the database's folder name after a success, and a page of a local
    // database after each add, delete or import in it; the main window
    // counts that database again for its node.
    void backupFinished(const QString& dbName);

protected:
    // After an add, delete or import: emits backupFinished when source (the
    // page's source node) is a local database.
    void localDbChanged(const AbsTreeItemModel::_ItemNode* source);
};
