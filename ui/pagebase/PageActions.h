#pragma once
// Pages describe their tool-bar and context-menu entries as data and build
// the actions from it, so that which entries a source offers (icon, text,
// name, what it runs, enabled state) is decided apart from running a menu and
// can be read back without one. GUI thread only.
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

struct PageAction {
    // member: what the entry runs, a function of the page the actions are
    // built for.
    template <class Page>
    PageAction(const char* icon, QString text, const char* name, void (Page::*member)(), bool enabled = true)
        : icon(icon), text(std::move(text)), name(name),
          run([member](QObject* page) { (static_cast<Page*>(page)->*member)(); }), enabled(enabled) {}

    const char* icon;  // resource path, such as ":res/mi_print.png"
    QString text;      // translated text
    const char* name;  // the action's object name, such as "miToolbarPrint"
    std::function<void(QObject* page)> run;
    bool enabled = true;
};

// New actions owned by parent, in list order; each one's triggered() runs its
// entry on page (for as long as page lives) and its objectName() is the
// entry's name.
QList<QAction*> buildPageActions(const QList<PageAction>& entries, QObject* page, QObject* parent);

// Shows actions as a context menu at the mouse cursor and returns after the
// chosen action's slot ran; the actions are deleted afterwards. Nothing is
// shown for an empty list. A test installs a chooser in place of the menu
// (returning the action to trigger, or null for none).
void runContextMenu(QWidget* parent, const QList<QAction*>& actions);
using ContextMenuHandler = std::function<QAction*(const QList<QAction*>& actions)>;
// Installs handler and returns the previous one; empty restores the menu.
ContextMenuHandler setContextMenuHandler(ContextMenuHandler handler);
