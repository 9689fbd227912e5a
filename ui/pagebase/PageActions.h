#pragma once
// A page declares each thing it can do once, as a PageCommand: its icon, what
// it does with a choice of rows, whether it is enabled and offered for the
// page's source, and the entries that name it in each place. The tool bar
// (which also fills the device tree's menu) and the page's own menus are
// built from that one list, so which entries a source offers can be read back
// without running a menu. GUI thread only.
#include <QList>
#include <QString>
#include <QAnyStringView>

#include <functional>

class QAction;
class QObject;
class QWidget;

// The rows an entry hands to its command.
enum class Rows {
    Selected,       // the selected rows
    SelectedOrAll,  // the selected rows when a row is selected, else all rows
    All,            // all rows the page shows (of the chosen group, where it has groups)
};

// Where an entry is offered. Each place hands its own rows unless the entry
// says otherwise.
enum class Place {
    Toolbar,    // the main tool bar and the device tree's menu: SelectedOrAll
    RowMenu,    // the menu of the page's list of rows: Selected
    GroupMenu,  // the menu of the list that groups the rows (conversations, albums): All
};

class PageCommand {
public:
    struct Entry {
        Place place;
        const char* name;  // the action's object name, such as "miToolbarPrint"
        QString text;      // translated text
        Rows rows;
    };

    // icon: a resource path such as ":res/mi_print.png", or "" for none.
    PageCommand(const char* icon, std::function<void(Rows)> run);

    // Adds an entry at place that hands the place's rows (or rows).
    PageCommand& at(Place place, const char* name, const QString& text = {});
    PageCommand& at(Place place, const char* name, const QString& text, Rows rows);
    PageCommand& enabledIf(bool enabled);
    // A command the source does not offer has no entry in any place; its
    // entries can still be run by name.
    PageCommand& offeredIf(bool offered);

    const char* icon() const { return icon_; }
    bool enabled() const { return enabled_; }
    bool offered() const { return offered_; }
    const QList<Entry>& entries() const { return entries_; }
    void run(Rows rows) const { run_(rows); }

private:
    const char* icon_;
    std::function<void(Rows)> run_;
    QList<Entry> entries_;
    bool enabled_ = true;
    bool offered_ = true;
};

// The transfers a page offers in no menu, under the names they are reached
// by: to another iPhone (I2I) and, when toAndroid is given, to an Android
// phone (A2A, I2A, DB2A), each as "miToolbar<code>" and, for a page with one
// list of rows, "mi<code>", for the messages page "miHandle<code>" (the
// conversation) and "miMMS<code>" (the selected messages).
QList<PageCommand> unofferedTransfers(const std::function<void(Rows)>& toIPhone,
                                      const std::function<void(Rows)>& toAndroid = {}, bool messagePage = false);

// One entry of one place, as its action is built from it.
struct PageAction {
    const char* icon;
    QString text;
    const char* name;
    std::function<void()> run;
    bool enabled = true;
};

// The entries that the offered commands have at place, in command order.
QList<PageAction> entriesAt(const QList<PageCommand>& commands, Place place);
// Runs the entry called name, offered or not (disabled too, as a direct call
// would); false when no command has such an entry.
bool runEntry(const QList<PageCommand>& commands, QAnyStringView name);

// New actions owned by parent, in list order; each one's triggered() runs its
// entry for as long as context lives, and its objectName() is the entry's
// name.
QList<QAction*> buildPageActions(const QList<PageAction>& entries, QObject* context, QObject* parent);

// Shows actions as a context menu at the mouse cursor and returns after the
// chosen action's slot ran; the actions are deleted afterwards. Nothing is
// shown for an empty list. A test installs a chooser in place of the menu
// (returning the action to trigger, or null for none).
void runContextMenu(QWidget* parent, const QList<QAction*>& actions);
using ContextMenuHandler = std::function<QAction*(const QList<QAction*>& actions)>;
// Installs handler and returns the previous one; empty restores the menu.
ContextMenuHandler setContextMenuHandler(ContextMenuHandler handler);
