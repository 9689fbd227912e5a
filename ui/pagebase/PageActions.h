#pragma once
// Pages describe their tool-bar and context-menu entries as data and build
// the actions from it, so that which entries a source offers (icon, text,
// slot, enabled state) is decided apart from running a menu and can be read
// back without one. GUI thread only.
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

struct PageAction {
    const char* icon;  // resource path, such as ":res/mi_print.png"
    QString text;      // translated text
    const char* slot;  // slot name without arguments, such as "miToolbarPrint"
    bool enabled = true;
};

// New actions owned by parent, in list order; each one's triggered() runs
// receiver's slot of that name and its objectName() is the slot name.
QList<QAction*> buildPageActions(const QList<PageAction>& entries, QObject* receiver, QObject* parent);

// Shows actions as a context menu at the mouse cursor and returns after the
// chosen action's slot ran; the actions are deleted afterwards. Nothing is
// shown for an empty list. A test installs a chooser in place of the menu
// (returning the action to trigger, or null for none).
void runContextMenu(QWidget* parent, const QList<QAction*>& actions);
using ContextMenuHandler = std::function<QAction*(const QList<QAction*>& actions)>;
// Installs handler and returns the previous one; empty restores the menu.
ContextMenuHandler setContextMenuHandler(ContextMenuHandler handler);
