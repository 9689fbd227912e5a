#include "PageActions.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>

namespace {

ContextMenuHandler& menuSlot() {
    static ContextMenuHandler handler;
    return handler;
}

}  // namespace

QList<QAction*> buildPageActions(const QList<PageAction>& entries, QObject* page, QObject* parent) {
    QList<QAction*> actions;
    for (const PageAction& entry : entries) {
        auto* action = new QAction(QIcon(QString::fromLatin1(entry.icon)), entry.text, parent);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, page, [run = entry.run, page] { run(page); });
        actions.append(action);
    }
    return actions;
}

void runContextMenu(QWidget* parent, const QList<QAction*>& actions) {
    if (actions.isEmpty())
        return;
    if (const ContextMenuHandler& h = menuSlot()) {
        if (QAction* chosen = h(actions); chosen && chosen->isEnabled())
            chosen->trigger();
    } else {
        QMenu menu(parent);
        menu.addActions(actions);
        menu.exec(QCursor::pos());
    }
    qDeleteAll(actions);
}

ContextMenuHandler setContextMenuHandler(ContextMenuHandler handler) {
    ContextMenuHandler previous = std::move(menuSlot());
    menuSlot() = std::move(handler);
    return previous;
}
