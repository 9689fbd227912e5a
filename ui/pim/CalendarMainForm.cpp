/*
 * A calendar page that shows the calendars of a phone, an iOS device or a local database, each
 * with its events, as an expanded tree in an ItemModelCalendar, plus an event count. The
 * constructor opens the page's LocalCalendarsDb for the source's store file. Unless the source is
 * of kind None, it then runs load, which hands the store to loadDeviceStore with the Android and
 * iOS load workers, and refresh, which reads the store into the model. The actions act on event
 * copies that events(Rows) gathers, where a selected calendar stands for all of its events.
 * Deletion only works on a LocalDb source.
 */
#include "CalendarMainForm.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidLoadCalendarsThread.h"
#include "android/workers/AndroidRestoreCalendarsThread.h"
#include "export/workers/ExportCalendarThread.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSLoadCalendarsThread.h"
#include "ios/workers/IOSRestoreCalendarsThread.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/workers/BackupCalendarsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceLoads.h"
#include "ui/pagebase/PageFlows.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/TransferFlows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

namespace {

using Node = AbsTreeItemModel::_ItemNode;

}  // namespace

CalendarMainForm::CalendarMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("CalendarMainForm"));
    resize(867, 640);
    setWindowTitle(QStringLiteral("Form"));
    // buildListPageBody returns the list and the count label it placed on the page.
    std::tie(listCalendars, lbCount) = buildListPageBody(this, "listCalendars", 15, QStringLiteral("Total: 0"));
    listCalendars->header()->setVisible(true);
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(listCalendars, &MyTreeView::createContextMenu, this, &CalendarMainForm::contextMenu);
    setStyleSheet(appStyleSheet());
    listCalendars->setModel(&model);

    // The store is opened even for a None source, so the destructor's close always has one.
    store_.reset(new LocalCalendarsDb(source_.storeFile(NodeCalendar)));
    if (source_.kind() == PageSource::Kind::None)
        return;
    load();
    refresh();
}

CalendarMainForm::~CalendarMainForm() {
    store_->close();
}

void CalendarMainForm::load() {
    loadDeviceStore<AndroidLoadCalendarsThread, IOSLoadCalendarsThread>(
        this, source_, NodeCalendar, *store_, tr("IDS_LOADING_ANDROID_CALENDARS"),
        tr("Reading the iPhone's calendars..."), tr("IDS_BEFORE_LOAD_IOS_CALENDARS_TIPS"));
}

void CalendarMainForm::refresh() {
    try {
        // The count sums each calendar's events. Calendars with 3 and 4 events give "Total: 7",
        // and one with none adds 0.
        const QList<_Calendar> calendars = store_->load();
        qsizetype count = 0;
        for (const _Calendar& c : calendars)
            count += c.events.size();
        model.setCalendars(calendars);
        // Expanding after every setCalendars keeps each event row in view after each reload.
        listCalendars->expandAll();
        lbCount->setText(QStringLiteral("Total: %1").arg(count));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

QList<_CalendarEvent> CalendarMainForm::selectedEvents() const {
    QList<_CalendarEvent> list;
    // Events are kept unique by id, so a calendar row and one of its own events selected together
    // yield that event once.
    QSet<qint64> taken;
    auto take = [&](const _CalendarEvent& e) {
        if (!taken.contains(e.id)) {
            taken.insert(e.id);
            list.append(e);
        }
    };
    for (const QModelIndex& index : listCalendars->selectionModel()->selectedRows(0)) {
        const auto* node = static_cast<const Node*>(index.internalPointer());
        if (!node)
            continue;
        // Type 0 nodes are calendars and give all their events; type 1 nodes are single events;
        // any other node is ignored.
        if (node->type == 0)
            for (const _CalendarEvent& e : static_cast<const ItemModelCalendar::_CalendarItemNode*>(node)->calendar.events)
                take(e);
        else if (node->type == 1)
            take(static_cast<const ItemModelCalendar::_CalEventItemNode*>(node)->event);
    }
    return list;
}

QList<_CalendarEvent> CalendarMainForm::events(Rows rows) const {
    // Selected and SelectedOrAll with a selection go through selectedEvents. Otherwise every event
    // of every calendar in the model is returned, in calendar order and without the id check.
    if (rows == Rows::Selected || (rows == Rows::SelectedOrAll && listCalendars->selectionModel()->hasSelection()))
        return selectedEvents();
    QList<_CalendarEvent> all;
    for (const _Calendar& c : model.calendars)
        all += c.events;
    return all;
}

void CalendarMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    // The five columns share the width less 23 pixels as 20, 20, 20, 15 and 25 percent. A width of
    // 1023 gives 200, 200, 200, 150 and 250.
    const int w = width() - 23;
    for (int c = 0; c < 3; ++c)
        listCalendars->setColumnWidth(c, int(w * 0.2));
    listCalendars->setColumnWidth(3, int(w * 0.15));
    listCalendars->setColumnWidth(4, int(w * 0.25));
}

QList<PageCommand> CalendarMainForm::commands() {
    const PageSource::Kind kind = source_.kind();
    const bool iPhone = source_.hasTarget(PageSource::Kind::IOS);
    // on wraps a member action into a Rows handler that resolves its events through events(rows).
    const auto on = [this](void (CalendarMainForm::*op)(const QList<_CalendarEvent>&)) {
        return [this, op](Rows rows) { (this->*op)(events(rows)); };
    };
    return QList<PageCommand>{
        PageCommand(":res/save-to-database.png", on(&CalendarMainForm::backupEvents))
            .at(Place::Toolbar, "miToolbarBackup", tr("IDS_MI_TOOLBAR_BACKUP_CALENDAR_EVENTS"))
            .at(Place::RowMenu, "miBackup", tr("IDS_MI_BACKUP_CALENDAR_EVENTS"))
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/a2i.png", on(&CalendarMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_MI_TOOLBAR_TRANSFER_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_MI_TRANSFER_A2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::Android),
        PageCommand(":res/db2i.png", on(&CalendarMainForm::transferToIOS))
            .at(Place::Toolbar, "miToolbarDB2I", tr("IDS_MI_TOOLBAR_TRANSFER_DB2I"))
            .at(Place::RowMenu, "miDB2I", tr("IDS_MI_TRANSFER_DB2I"))
            .enabledIf(iPhone)
            .offeredIf(kind == PageSource::Kind::LocalDb),
        PageCommand(":res/mi_export-sms.png", on(&CalendarMainForm::exportEvents))
            .at(Place::Toolbar, "miToolbarExport", tr("IDS_MI_TOOLBAR_EXPORT_CALENDAR_EVENTS"))
            .at(Place::RowMenu, "miExport", tr("IDS_MI_EXPORT_CALENDAR_EVENTS"))
            .offeredIf(kind == PageSource::Kind::Android || kind == PageSource::Kind::LocalDb),
        PageCommand(":res/shell/mi_delete.png",
                    [this](Rows rows) {
                        // Only SelectedOrAll with nothing selected empties the whole store; any
                        // other call deletes the selected events.
                        if (rows == Rows::SelectedOrAll && !listCalendars->selectionModel()->hasSelection())
                            deleteAllEvents();
                        else
                            deleteEvents(selectedEvents());
                    })
            .at(Place::Toolbar, "miToolbarDelete", tr("IDS_MI_TOOLBAR_DELETE_CALENDAR_EVENTS"))
            .at(Place::RowMenu, "miDelete", tr("IDS_MI_DELETE"))
            .offeredIf(kind == PageSource::Kind::LocalDb),
    } + unofferedTransfers(on(&CalendarMainForm::transferToIOS), on(&CalendarMainForm::transferToAndroid));
}

void CalendarMainForm::contextMenu() {
    // A selection of calendars with no events opens no menu.
    if (!selectedEvents().isEmpty())
        showContextMenu(Place::RowMenu);
}

void CalendarMainForm::backupEvents(const QList<_CalendarEvent>& list) {
    if (!list.isEmpty())
        transferflow::toLocalDb<LocalCalendarsDb, BackupCalendarsThread>(this, source_, NodeCalendar,
                                                                         tr("IDS_TITLE_BACKUPING_CALENDARS"), list);
}

void CalendarMainForm::exportEvents(const QList<_CalendarEvent>& list) {
    if (list.isEmpty())
        return;
    const QStringList filters = {tr("CSV Files(*.csv)"), tr("iCalendar Files(*.ics)")};
    // The suffixes follow the order of filters, so the filter's index picks the suffix.
    static const char* const suffixes[] = {".csv", ".ics"};
    const QString proposed = QDir::home().filePath(
        QStringLiteral("calendar-events-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))));
    // The iCalendar filter is the one preselected in the dialog.
    QString selected = filters[1];
    const QString answer =
        askSaveFileName(nullptr, QString(), proposed, filters.join(QStringLiteral(";;")), &selected);
    if (answer.isEmpty())
        return;
    // A filter text not in the list stops the export rather than index past suffixes.
    const qsizetype pick = filters.indexOf(selected);
    if (pick < 0)
        return;
    // The filter's suffix is added only when the typed name has none. "events" with the iCalendar
    // filter becomes "events.ics", while "events.txt" is kept as typed.
    const QString path = confirmExportPath(
        answer, QFileInfo(answer).suffix().isEmpty() ? answer + QLatin1String(suffixes[pick]) : answer,
        tr("IDS_FILE_%1_EXISTS_REPLACE"));
    // An empty path means the user turned down the replacement.
    if (path.isEmpty())
        return;
    ProgressForm form(tr("IDS_TITLE_EXPORT_CALENDAR_ITEMS"), this);
    ExportCalendarThread thread(list, path, &form, this);
    runWorker(form, thread);
}

void CalendarMainForm::transferToIOS(const QList<_CalendarEvent>& list) {
    if (list.isEmpty())
        return;
    transferflow::toIPhoneBySync<LocalCalendarsDb, IOSLoadCalendarsThread, IOSRestoreCalendarsThread>(
        this, source_, NodeCalendar, tr("Reading the iPhone's calendars..."),
        tr("IDS_TRANSFERING_CALENDAR_EVENTS_TO_IOS"), list);
}

void CalendarMainForm::transferToAndroid(const QList<_CalendarEvent>& list) {
    if (list.isEmpty())
        return;
    transferflow::toAndroid<LocalCalendarsDb>(
        this, source_, NodeCalendar, tr("IDS_TRANSFER_CALENDAR_TO_ANDROID"), this,
        [&](AndroidDevice* phone, LocalCalendarsDb* store, ProgressForm* form) {
            return std::make_unique<AndroidRestoreCalendarsThread>(phone, store, list, form, this);
        });
}

void CalendarMainForm::deleteEvents(const QList<_CalendarEvent>& list) {
    // A selection without events (a calendar that has none) deletes nothing
    // and so neither asks nor reports a deletion.
    if (source_.kind() != PageSource::Kind::LocalDb || list.isEmpty() ||
        !askQuestion(tr("IDS_CONFIRM_DEL_CALENDAR_EVENTS")))
        return;
    // Events are deleted by id in one transaction. On false, nothing is reported or reloaded.
    if (!deleteInOneTransaction(*store_, [&] {
            for (const _CalendarEvent& e : list)
                store_->deleteEvent(e.id);
            return true;
        }))
        return;
    showInfoBox(tr("IDS_DEL_CALENDAR_SUC"));
    // list holds copies of the events, so the rebuilt model does not affect it.
    refresh();
    localDbChanged(source_);
}

void CalendarMainForm::deleteAllEvents() {
    // deleteWholeStore asks with the first text and reports with the second; on false the page is
    // left as it was.
    if (source_.kind() != PageSource::Kind::LocalDb ||
        !deleteWholeStore(*store_, tr("IDS_CONFIRM_DEL_ALL_CALENDAR_EVENTS"), tr("IDS_DEL_ALL_CALENDAR_EVENTS_SUC")))
        return;
    refresh();
    localDbChanged(source_);
}
