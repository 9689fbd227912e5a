#pragma once
// The calendar page of a phone, an iOS device or a local database: the
// calendars with their events as an expanded tree and the event count, and
// the page's actions on events (backup, export, transfer to an iPhone,
// delete); a selected calendar stands for all of its events.
#include "ui/pagebase/PageSource.h"
#include "ui/pim/ItemModelCalendar.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageActions.h"

#include <QSharedPointer>

class LocalCalendarsDb;
class MyTreeView;
class QLabel;

class CalendarMainForm : public AbsMainForm {
    Q_OBJECT
public:
    explicit CalendarMainForm(const PageSource& source, QWidget* parent = nullptr);
    ~CalendarMainForm() override;

    QList<QAction*> toolbarActions() override;
    QList<PageAction> toolbarEntries() const;
    QList<PageAction> contextEntries() const;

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
    void miExport();
    void miToolbarExport();
    void miBackup();
    void miToolbarBackup();
    void miDelete();
    void miToolbarDelete();
    void miA2A();
    void miToolbarA2A();
    void miA2I();
    void miToolbarA2I();
    void miDB2A();
    void miToolbarDB2A();
    void miI2A();
    void miToolbarI2A();
    void miI2I();
    void miToolbarI2I();
    void miDB2I();
    void miToolbarDB2I();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QList<_CalendarEvent> toolbarList() const;
    void backupEvents(const QList<_CalendarEvent>& list);
    void exportEvents(const QList<_CalendarEvent>& list);
    void transferToIOS(const QList<_CalendarEvent>& list);
    void transferToAndroid(const QList<_CalendarEvent>& list);
    void deleteEvents(const QList<_CalendarEvent>& list);

    PageSource source_;
    QSharedPointer<LocalCalendarsDb> store_;
};
