#pragma once
// The calendar page of a phone, an iOS device or a local database: the
// calendars with their events as an expanded tree and the event count, and
// the page's actions on events (backup, export, transfer to an iPhone,
// delete); a selected calendar stands for all of its events.
#include "ui/pagebase/PageSource.h"
#include "ui/pim/ItemModelCalendar.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class LocalCalendarsDb;
class MyTreeView;
class QLabel;

class CalendarMainForm : public AbsMainForm {
    Q_OBJECT
public:
    CalendarMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                     QWidget* parent = nullptr);
    ~CalendarMainForm() override;

    // The events of the selected rows, each taken once, in the selection's
    // order; a calendar row gives all of its events.
    QList<_CalendarEvent> selectedEvents() const;
    void refresh();

    LocalCalendarsDb* store() const { return store_.data(); }
    ItemModelCalendar model;

    MyTreeView* listCalendars = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void contextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QList<_CalendarEvent> events(Rows rows) const;
    void backupEvents(const QList<_CalendarEvent>& list);
    void exportEvents(const QList<_CalendarEvent>& list);
    void transferToIOS(const QList<_CalendarEvent>& list);
    void transferToAndroid(const QList<_CalendarEvent>& list);
    void deleteEvents(const QList<_CalendarEvent>& list);
    void deleteAllEvents();

    PageSource source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<LocalCalendarsDb> store_;
};
