#pragma once
// Base of every page shown in the main window's page area.
#include "gui/AbsTreeItemModel.h"
#include "ui/pagebase/PageActions.h"

#include <QAction>
#include <QList>
#include <QWidget>

class AbsMainForm : public QWidget {
    Q_OBJECT
public:
    explicit AbsMainForm(QWidget* parent = nullptr) : QWidget(parent) {}

    // The page's tool-bar actions (owned by the page), built from its
    // commands: all of them go into the tree's context menu, those with an
    // icon onto the tool bar too.
    virtual QList<QAction*> toolbarActions();
    // The entries at place for the page's source and the devices of now.
    QList<PageAction> entries(Place place) { return entriesAt(commands(), place); }
    // Runs the entry called name whether this source offers it or not: some
    // transfers are offered by no menu and are reached by name only. False
    // when the page has no such entry.
    bool runAction(QAnyStringView name) { return runEntry(commands(), name); }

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
    // Everything the page can do, each declared once; decided anew at every
    // call, so that enabled states follow the device tree of that moment.
    virtual QList<PageCommand> commands() { return {}; }
    // Runs the entries of place as a context menu at the mouse cursor.
    void showContextMenu(Place place);
};
