/*
 * Builds the music or ringtone page and loads it as soon as it is constructed. load() takes its
 * tracks from a stored file, from an Android phone through a worker thread, or from an iOS device
 * through a cancellable job. It then fills the model by appending and sets the total. Commands act
 * on the selected rows or on all rows. Only a connected Android phone can export, through a
 * download thread into a folder the user picks.
 */
#include "MusicMainForm.h"

#include "IOSMusicReader.h"
#include "MusicTrackFile.h"
#include "android/AndroidDevice.h"
#include "android/workers/AndroidDownloadFilesThread.h"
#include "android/workers/AndroidLoadMusicThread.h"
#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/DeviceCancelScope.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/PageFrame.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

MusicMainForm::MusicMainForm(int kind, const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(kind, this), kind_(kind), source_(source) {
    setObjectName(QStringLiteral("MusicMainForm"));
    resize(794, 573);
    setWindowTitle(tr("Dialog"));
    // std::tie unpacks the tree view and the count label that buildListPageBody returns.
    std::tie(listMusic, lbCount) = buildListPageBody(this, "listMusic", 5, tr("Total:0"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setMinimumSize(25, 25);
    lbCount->setSizeIncrement(25, 25);

    setStyleSheet(appStyleSheet());
    connect(listMusic, &MyTreeView::doubleClicked, this, &MusicMainForm::dbClicked);
    connect(listMusic, &MyTreeView::createContextMenu, this, &MusicMainForm::miContextMenu);
    // The model is attached before load(), so the view receives the layout change that load emits.
    listMusic->setModel(&model);
    load();
}

MusicMainForm::~MusicMainForm() = default;

bool MusicMainForm::music() const {
    // Every kind other than NodeRingtones is treated as music.
    return kind_ != NodeRingtones;
}

QList<PageCommand> MusicMainForm::commands() {
    const bool phone = source_.live(PageSource::Kind::Android);
    // Turns a handler that takes tracks into an action that takes Rows, so the selection is read
    // only when the command fires.
    const auto on = [this](void (MusicMainForm::*op)(const QList<_MusicTrack>&)) {
        return [this, op](Rows rows) { (this->*op)(tracks(rows)); };
    };
    // The iOS transfer is offered only on a live Android music page, and is enabled only when
    // anyDevice reports an iOS device.
    return {
        PageCommand(":res/a2i.png", on(&MusicMainForm::itunesNotice))
            .at(Place::Toolbar, "miToolbarA2I", tr("IDS_TRANSFER_TOOLBAR_MUSIC_A2I"))
            .at(Place::RowMenu, "miA2I", tr("IDS_TRANSFER_SEL_MUSIC_A2I"))
            .enabledIf(source_.anyDevice(PageSource::Kind::IOS))
            .offeredIf(phone && music()),
        PageCommand(":res/mi_export-sms.png", on(&MusicMainForm::exportTracks))
            .at(Place::Toolbar, "miToolbarExport",
                music() ? tr("IDS_EXPORT_TOOLBAR_MUSIC") : tr("IDS_EXPORT_TOOLBAR_RINGTONE"))
            .at(Place::RowMenu, "miExport", music() ? tr("IDS_EXPORT_SEL_MUSIC") : tr("IDS_EXPORT_SEL_RINGTONE"))
            .offeredIf(phone),
    };
}

void MusicMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    // 30 pixels are held back and the four columns split the rest 50/20/15/15: at a width of 830
    // they get 400, 160, 120 and 120 pixels.
    const int w = event->size().width() - 30;
    QHeaderView* header = listMusic->header();
    header->resizeSection(0, int(0.5 * w));
    header->resizeSection(1, int(0.2 * w));
    header->resizeSection(2, int(0.15 * w));
    header->resizeSection(3, int(0.15 * w));
}

void MusicMainForm::load() {
    // Old rows are removed first, so a source that yields nothing leaves an empty list with
    // Total:0.
    model.removeChildren(nullptr);
    QList<_MusicTrack> tracks;
    if (source_.stored())
        tracks = musictrackfile::read(source_.storeFile(music() ? NodeMusic : NodeRingtones));
    else if (source_.live(PageSource::Kind::Android))
        tracks = loadPhone();
    else if (source_.live(PageSource::Kind::IOS))
        tracks = loadIOS();
    // Nodes are appended without signals, and the single emitLayoutChanged after the loop tells
    // the view.
    for (const _MusicTrack& track : tracks)
        model.appendNode(new ItemModelMusic::_MusicItemNode(track));
    model.emitLayoutChanged();
    lbCount->setText(tr("Total:%1").arg(tracks.size()));
}

QList<_MusicTrack> MusicMainForm::loadPhone() {
    ProgressForm form(music() ? tr("IDS_LOADING_ANDROID_MUSIC") : tr("IDS_LOADING_ANDROID_RINGTONES"), this);
    AndroidLoadMusicThread thread(kind_, source_.android(), &form, this);
    // What arrived before a failure or a cancel is still shown.
    runWorker(form, thread);
    return thread.tracks();
}

QList<_MusicTrack> MusicMainForm::loadIOS() {
    IOSDevice& device = *source_.ios();
    // The media library is copied and every track checked on the device:
    // off the GUI thread, with Cancel.
    QList<_MusicTrack> tracks;
    ProgressForm form(music() ? tr("Reading the iPhone's music library...") : tr("Reading the iPhone's ringtones..."),
                      this);
    // The lambda writes tracks inside the job, and tracks is read only after runJob has returned.
    const bool done = runJob(form, [&] {
        const DeviceCancelScope cancel(&form);
        // Each load opens its own connection and starts it before any read.
        AfcConnection connection(device.device);
        connection.start();
        tracks = music() ? iosmusicreader::readMusic(connection, device.cacheDir())
                         : iosmusicreader::readRingtones(connection);
    });
    // When runJob reports the job as not done, nothing is shown. loadPhone differs: it keeps
    // whatever tracks arrived.
    return done ? tracks : QList<_MusicTrack>();
}

QString MusicMainForm::exportText(const _MusicTrack& track) {
    // A title containing any dot is used as it is. Otherwise the device file's suffix is added, so
    // the title Song with the path x/a.m4a becomes Song.m4a.
    if (track.name.contains(QLatin1Char('.')))
        return track.name;
    const QString suffix = QFileInfo(track.path).suffix();
    return suffix.isEmpty() ? track.name : track.name + QLatin1Char('.') + suffix;
}

QList<_MusicTrack> MusicMainForm::allTracks() const {
    QList<_MusicTrack> list;
    for (int r = 0; r < model.rowCount(); ++r)
        list.append(static_cast<const ItemModelMusic::_MusicItemNode*>(model.index(r, 0).internalPointer())->track);
    return list;
}

QList<_MusicTrack> MusicMainForm::selectedTracks() const {
    QList<_MusicTrack> list;
    // selectedRows(0) returns one index per row whose columns are all selected.
    for (const QModelIndex& index : listMusic->selectionModel()->selectedRows(0))
        list.append(static_cast<const ItemModelMusic::_MusicItemNode*>(index.internalPointer())->track);
    return list;
}

QList<_MusicTrack> MusicMainForm::tracks(Rows rows) const {
    const bool any = listMusic->selectionModel()->hasSelection();
    // Selected and a non-empty SelectedOrAll take the selection. Every other case, including
    // SelectedOrAll with nothing selected, takes all rows.
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedTracks() : allTracks();
}

void MusicMainForm::dbClicked(const QModelIndex& index) {
    if (!source_.live(PageSource::Kind::Android) || !index.isValid())
        return;
    // The column-0 index of the clicked row finds the node, whichever column was clicked.
    exportTracks({static_cast<const ItemModelMusic::_MusicItemNode*>(model.index(index.row(), 0).internalPointer())
                      ->track});
}

void MusicMainForm::miContextMenu() {
    showContextMenu(Place::RowMenu);
}

// Only a connected phone is asked for files: the lists of a stored device
// carry no device paths, and an iOS page is a viewer.
void MusicMainForm::exportTracks(const QList<_MusicTrack>& tracks) {
    if (!source_.live(PageSource::Kind::Android))
        return;
    const QString chosen = askExistingDirectory(this, QString(), QDir::home().absolutePath());
    // An empty choice stops the export before any item is made.
    if (chosen.isEmpty())
        return;
    QDir target(chosen);
    // mkpath(".") makes sure the chosen folder exists before files are downloaded into it.
    target.mkpath(QStringLiteral("."));
    QList<_FileItem*> items;
    for (const _MusicTrack& track : tracks)
        items.append(new _FileItem(nullptr, false, track.path, exportText(track), true, true, true));
    ProgressForm form(tr("IDS_DOWNLOADING_FILES"), this);
    AndroidDownloadFilesThread thread(source_.android(), items, target, &form, this);
    runWorker(form, thread);
    qDeleteAll(items);
}

void MusicMainForm::itunesNotice(const QList<_MusicTrack>& tracks) {
    showWarningBox(tr("NOT_SUPPORT_MUSIC_TO_IOS_EXPORT_USE_ITUNES"));
    // After the warning, the tracks are exported to a folder like a plain export.
    exportTracks(tracks);
}
