#pragma once
// The calendar page's tree: each calendar (by name ignoring case) with its
// events below it, newest first. Holds copies of the records. GUI thread only.
#include "core/Calendar.h"
#include "gui/AbsTreeItemModel.h"

class ItemModelCalendar : public AbsTreeItemModel {
    Q_OBJECT
public:
    struct _CalendarItemNode : _ItemNode {
        explicit _CalendarItemNode(const _Calendar& calendar) : _ItemNode(0, {}, nullptr), calendar(calendar) {}
        _Calendar calendar;  // its events in the order given to setCalendars
    };
    struct _CalEventItemNode : _ItemNode {
        _CalEventItemNode(const _CalendarEvent& event, _ItemNode* parent)
            : _ItemNode(1, event.summary, parent), event(event) {}
        _CalendarEvent event;
    };

    enum Column { Summary, Start, End, AllDay, Rule, ColumnCount };

    explicit ItemModelCalendar(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setCalendars(const QList<_Calendar>& list);

    // The summary shown in column 0: one line, then " Notes:" and " Url:" parts.
    static QString displaySummary(const _CalendarEvent& event);
    // Its tool tip: the summary as stored, the parts on lines of their own.
    static QString toolTipSummary(const _CalendarEvent& event);

    // Sorted by name; each calendar's events newest first.
    QList<_Calendar> calendars;
};
