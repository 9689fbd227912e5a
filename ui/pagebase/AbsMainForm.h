#pragma once
// Base of every page shown in the main window's page area. Header-only and
// without a meta-object of its own, so that page libraries can derive from it
// with nothing more than qv_pagebase.
#include <QAction>
#include <QList>
#include <QWidget>

class AbsMainForm : public QWidget {
public:
    explicit AbsMainForm(QWidget* parent = nullptr) : QWidget(parent) {}

    // The page's actions (owned by the page): all of them go into the tree's
    // context menu, those with an icon onto the tool bar too.
    virtual QList<QAction*> toolbarActions() = 0;
};
