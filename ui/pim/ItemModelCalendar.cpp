/*
 * A tree model of calendars and their events. setCalendars copies the list, sorts calendars by
 * name, builds one root per calendar and one child per event, with events sorted latest first.
 * data tells rows apart by node type: type 1 is an event, filled column by column through
 * eventCell. Calendar rows show their name in Summary and "--" elsewhere. Other roles fall through
 * to the grey-row helper, except Background on calendar rows.
 */
#include "ItemModelCalendar.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <algorithm>

ItemModelCalendar::ItemModelCalendar(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelCalendar::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelCalendar::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles are given.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Translated on each display request, so a translator installed later applies.
    return modelcells::columnTitle({tr("Calendar/Event"), tr("Start Date"), tr("End Date"), tr("All day"), tr("Rule")},
                                   section, role);
}

QString ItemModelCalendar::displaySummary(const _CalendarEvent& e) {
    QString s = e.summary;
    // Newlines become spaces so the cell stays on one line, while the tool tip keeps them.
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!e.description.isEmpty())
        s += QStringLiteral(" Notes:") + e.description;
    if (!e.url.isEmpty())
        s += QStringLiteral(" Url:") + e.url;
    return s;
}

QString ItemModelCalendar::toolTipSummary(const _CalendarEvent& e) {
    QString s = e.summary;
    if (!e.description.isEmpty())
        s += QStringLiteral("\nNotes:") + e.description;
    if (!e.url.isEmpty())
        s += QStringLiteral("\nUrl:") + e.url;
    return s;
}

namespace {

QVariant eventCell(const _CalendarEvent& e, int column, int role) {
    switch (ItemModelCalendar::Column(column)) {
    case ItemModelCalendar::Summary:
        return role == Qt::ToolTipRole ? ItemModelCalendar::toolTipSummary(e) : ItemModelCalendar::displaySummary(e);
    case ItemModelCalendar::Start:
        // All-day events show dates from firstDay and lastDay instead of start and end times.
        return e.allDay ? modelcells::shortDate(e.firstDay()) : modelcells::shortDateTime(e.start);
    case ItemModelCalendar::End:
        return e.allDay ? modelcells::shortDate(e.lastDay()) : modelcells::shortDateTime(e.end);
    case ItemModelCalendar::AllDay:
        return e.allDay ? QStringLiteral("Yes") : QString();
    case ItemModelCalendar::Rule:
        return e.rrule;
    case ItemModelCalendar::ColumnCount:
        break;
    }
    return {};
}

}  // namespace

QVariant ItemModelCalendar::data(const QModelIndex& index, int role) const {
    const _ItemNode* node = cellNode(index);
    if (!node)
        return {};
    const bool isEvent = node->type == 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (isEvent)
            return eventCell(static_cast<const _CalEventItemNode*>(node)->event, index.column(), role);
        // Calendar rows fill every column except Summary with "--".
        return index.column() == Summary ? static_cast<const _CalendarItemNode*>(node)->calendar.name : QStringLiteral("--");
    case Qt::DecorationRole:
        if (index.column() != Summary)
            return {};
        return rowIcon(icons::path(isEvent ? "cal_item.png" : "calendar.png"));
    }
    if (role == Qt::BackgroundRole && !isEvent)  // calendar rows keep the view's own background
        return {};
    // Event rows, and calendar rows for roles other than background, take kGreyRows' value for the
    // row.
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelCalendar::setCalendars(const QList<_Calendar>& list) {
    // The member is copied and sorted before the nodes are built from it.
    calendars = list;
    beginResetModel();
    deleteAllRoots();
    std::stable_sort(calendars.begin(), calendars.end(), calendarNameLessThan);
    roots.reserve(calendars.size());
    for (_Calendar& cal : calendars) {
        // The node copies cal before its events are sorted, so node->calendar keeps the given
        // event order. The event rows follow the sorted order.
        auto* calNode = new _CalendarItemNode(cal);
        std::stable_sort(cal.events.begin(), cal.events.end(), calendarEventLaterFirst);
        calNode->children.reserve(cal.events.size());
        // as_const keeps the loop from detaching the list that was just sorted.
        for (const _CalendarEvent& e : std::as_const(cal.events))
            calNode->children.append(new _CalEventItemNode(e, calNode));
        roots.append(calNode);
    }
    endResetModel();
}
