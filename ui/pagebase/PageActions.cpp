/*
 * PageCommand collects a command's entries and flags. entriesAt turns the offered entries at one
 * place into PageAction values, whose run closures hold a copy of the command and the entry's
 * rows. buildPageActions makes QActions from those values, and runContextMenu shows the actions
 * and then deletes them. runEntry ignores the offered and enabled flags and looks entries up by
 * name across all commands. menuSlot holds one handler that, when set, takes the place of the
 * QMenu.
 */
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

PageCommand::PageCommand(const char* icon, std::function<void(Rows)> run) : icon_(icon), run_(std::move(run)) {}

PageCommand& PageCommand::at(Place place, const char* name, const QString& text) {
    // Indexed by the Place's int value, so this array must follow the enum's order: Toolbar gets
    // SelectedOrAll, RowMenu gets Selected, GroupMenu gets All.
    static constexpr Rows kPlaceRows[] = {Rows::SelectedOrAll, Rows::Selected, Rows::All};
    return at(place, name, text, kPlaceRows[int(place)]);
}

PageCommand& PageCommand::at(Place place, const char* name, const QString& text, Rows rows) {
    entries_.append({place, name, text, rows});
    return *this;
}

PageCommand& PageCommand::enabledIf(bool enabled) {
    enabled_ = enabled;
    return *this;
}

PageCommand& PageCommand::offeredIf(bool offered) {
    offered_ = offered;
    return *this;
}

QList<PageCommand> unofferedTransfers(const std::function<void(Rows)>& toIPhone,
                                      const std::function<void(Rows)>& toAndroid, bool messagePage) {
    struct Names {
        const char *toolbar, *rows, *handle, *messages;
    };
    static constexpr Names kToIPhone[] = {{"miToolbarI2I", "miI2I", "miHandleI2I", "miMMSI2I"}};
    static constexpr Names kToAndroid[] = {{"miToolbarA2A", "miA2A", "miHandleA2A", "miMMSA2A"},
                                           {"miToolbarI2A", "miI2A", "miHandleI2A", "miMMSI2A"},
                                           {"miToolbarDB2A", "miDB2A", "miHandleDB2A", "miMMSDB2A"}};
    // Each Names row adds a tool bar entry plus two entries on the messages page, or one entry
    // elsewhere. For example, the Android command on the messages page gets 3 rows × 3 entries = 9
    // entries.
    const auto unoffered = [messagePage](const std::function<void(Rows)>& run, const auto& names) {
        PageCommand command("", run);
        for (const Names& n : names) {
            command.at(Place::Toolbar, n.toolbar);
            if (messagePage)
                command.at(Place::GroupMenu, n.handle).at(Place::RowMenu, n.messages);
            else
                command.at(Place::RowMenu, n.rows);
        }
        // Not offered, so entriesAt skips the command while runEntry still finds it by name.
        return command.offeredIf(false);
    };
    QList<PageCommand> commands{unoffered(toIPhone, kToIPhone)};
    // With an empty toAndroid, the list holds only the I2I command.
    if (toAndroid)
        commands << unoffered(toAndroid, kToAndroid);
    return commands;
}

QList<PageAction> entriesAt(const QList<PageCommand>& commands, Place place) {
    QList<PageAction> entries;
    for (const PageCommand& command : commands) {
        if (!command.offered())
            continue;
        for (const PageCommand::Entry& e : command.entries())
            if (e.place == place)
                entries.append({command.icon(), e.text, e.name, [command, rows = e.rows] { command.run(rows); },
                                command.enabled()});
    }
    return entries;
}

bool runEntry(const QList<PageCommand>& commands, QAnyStringView name) {
    for (const PageCommand& command : commands)
        for (const PageCommand::Entry& e : command.entries())
            if (QAnyStringView::compare(name, QLatin1String(e.name)) == 0) {
                command.run(e.rows);
                return true;
            }
    return false;
}

QList<QAction*> buildPageActions(const QList<PageAction>& entries, QObject* context, QObject* parent) {
    QList<QAction*> actions;
    for (const PageAction& entry : entries) {
        auto* action = new QAction(QIcon(QString::fromLatin1(entry.icon)), entry.text, parent);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setEnabled(entry.enabled);
        // With context as the receiver, the connection ends when context is destroyed.
        QObject::connect(action, &QAction::triggered, context, entry.run);
        actions.append(action);
    }
    return actions;
}

void runContextMenu(QWidget* parent, const QList<QAction*>& actions) {
    if (actions.isEmpty())
        return;
    if (const ContextMenuHandler& h = menuSlot()) {
        // A chosen but disabled action is not triggered, just as a menu would not trigger it.
        if (QAction* chosen = h(actions); chosen && chosen->isEnabled())
            chosen->trigger();
    } else {
        QMenu menu(parent);
        menu.addActions(actions);
        // exec blocks until the menu closes, so the chosen action has run before the deletion
        // below.
        menu.exec(QCursor::pos());
    }
    // Deleted on both paths; the caller must not touch actions after this call.
    qDeleteAll(actions);
}

ContextMenuHandler setContextMenuHandler(ContextMenuHandler handler) {
    // Moves the current handler out before installing the new one, so it is returned intact.
    ContextMenuHandler previous = std::move(menuSlot());
    menuSlot() = std::move(handler);
    return previous;
}
