/*
 * Shows the photos or videos of one source as an album list beside an icon grid, and exports
 * chosen items to a folder of the computer. load() picks the source: a stored folder read off the
 * GUI thread, or an Android or iOS worker run behind a ProgressForm. Either way the albums go into
 * bucketModel and the newest-first list goes through showItems(). The first load makes one
 * thumbnail thread for the source and keeps it; later loads stop and reuse it. showItems() stops
 * every thumbnail thread and then refills the grid and that thread's queue. Exports reach the
 * device through download workers; stored pages copy files directly.
 */
#include "PhotosMainForm.h"

#include "StoredThumbnailsThread.h"

#include "android/AndroidDevice.h"
#include "android/workers/AndroidDownloadFilesThread.h"
#include "android/workers/AndroidLoadImagesThread.h"
#include "android/workers/AndroidLoadThumbnailsThread.h"
#include "core/FileItem.h"
#include "core/FileUtils.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/IOSDownloadAfcFilesThread.h"
#include "ios/workers/IOSLoadPhotosThread.h"
#include "ios/workers/IOSLoadThumbnailsThread.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyListView.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "ui/pagebase/RunWorker.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QResizeEvent>
#include <QSet>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// File items for a download worker: one per photo, owned by the holder.
struct FileItems {
    // Each photo's path becomes a _FileItem with no parent. The holder deletes the items when it
    // goes, and copying is deleted so that two holders never delete the same items.
    explicit FileItems(const QList<_Photo>& photos) {
        for (const _Photo& p : photos)
            items.append(new _FileItem(nullptr, false, p.path, QString(), true, true, true));
    }
    ~FileItems() { qDeleteAll(items); }
    FileItems(const FileItems&) = delete;
    FileItems& operator=(const FileItems&) = delete;
    QList<_FileItem*> items;
};

}  // namespace

// Builds the splitter with the album list on the left, and on the right the title, the icon grid
// and the count. It then wires the models and the thumbnail reader and calls load(), so a new page
// starts loading at once.
PhotosMainForm::PhotosMainForm(int kind, const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), bucketModel(this), photoModel(this), kind_(kind), source_(source) {
    setObjectName(QStringLiteral("PhotosMainForm"));
    resize(954, 640);
    setWindowTitle(tr("Form"));
    const auto [widget, widgetLayout] = buildPageBody(this, "verticalLayout_3");
    splitter = new QSplitter(Qt::Horizontal, widget);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    listBucket = new MyListView(splitter);
    listBucket->setObjectName(QStringLiteral("listBucket"));
    listBucket->setStyleSheet(QStringLiteral("border:none;"));
    listBucket->setSpacing(0);
    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("widget_2"));
    right->setFocusPolicy(Qt::WheelFocus);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setObjectName(QStringLiteral("verticalLayout"));
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    lbBucketTitle = new QLabel(right);
    lbBucketTitle->setObjectName(QStringLiteral("lbBucketTitle"));
    lbBucketTitle->setAlignment(Qt::AlignCenter);
    iconPhotos = new MyListView(right);
    iconPhotos->setObjectName(QStringLiteral("iconPhotos"));
    iconPhotos->setStyleSheet(QStringLiteral("border:none;"));
    iconPhotos->setLineWidth(0);
    iconPhotos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconPhotos->setIconSize(QSize(128, 128));
    iconPhotos->setMovement(QListView::Static);
    iconPhotos->setResizeMode(QListView::Adjust);
    iconPhotos->setLayoutMode(QListView::Batched);
    iconPhotos->setSpacing(10);
    iconPhotos->setViewMode(QListView::IconMode);
    iconPhotos->setWordWrap(true);
    // Every cell holds a 128 x 128 thumbnail and a name cut to one line: one
    // size hint serves all, so laying out thousands of rows reads no picture.
    iconPhotos->setUniformItemSizes(true);
    lbCount = new QLabel(tr("Total:0"), right);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lbCount->setMinimumSize(25, 25);
    lbCount->setSizeIncrement(25, 25);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightLayout->addWidget(lbBucketTitle);
    rightLayout->addWidget(iconPhotos);
    rightLayout->addWidget(lbCount);
    widgetLayout->addWidget(splitter);

    connect(iconPhotos, &MyListView::createContextMenu, this, &PhotosMainForm::photoItemContextMenu);
    connect(listBucket, &MyListView::onSelectionChanged, this, &PhotosMainForm::bucketActivated);
    connect(iconPhotos, &MyListView::doubleClicked, this, &PhotosMainForm::dbClicked);
    connect(listBucket, &MyListView::createContextMenu, this, &PhotosMainForm::bucketContextMenu);
    setStyleSheet(appStyleSheet());
    listBucket->setModel(&bucketModel);
    iconPhotos->setModel(&photoModel);
    // The grid's request for a thumbnail goes to thumbnailReader_, and the decoded result comes
    // back to the model. Both links are made before load() fills the grid.
    connect(&photoModel, &ItemModelPhotoIcon::thumbnailWanted, &thumbnailReader_, &ThumbnailReader::read);
    connect(&thumbnailReader_, &ThumbnailReader::decoded, &photoModel, &ItemModelPhotoIcon::thumbnailRead);
    load();
}

// Every thumbnail thread is stopped before any of them is destroyed. The explicit resets destroy
// the threads in the body, before any member goes, including the device copies they work on and
// the models they refresh.
PhotosMainForm::~PhotosMainForm() {
    stopThumbnails();
    androidThumbs_.reset();
    iosThumbs_.reset();
    storedThumbs_.reset();
}

// `on` turns a member that takes a list of photos into a command that takes Rows, and items()
// resolves the rows. The A2I command is offered on Android pages and is enabled by
// anyDevice(PageSource::Kind::IOS). Its handler, itunesNotice, shows a warning and then exports to
// a folder.
QList<PageCommand> PhotosMainForm::commands() {
    const bool android = source_.kind() == PageSource::Kind::Android;
    const auto on = [this](void (PhotosMainForm::*op)(const QList<_Photo>&)) {
        return [this, op](Rows rows) { (this->*op)(items(rows)); };
    };
    return {
        PageCommand(":res/a2i.png", on(&PhotosMainForm::itunesNotice))
            .at(Place::Toolbar, "miToolbarA2I",
                text(tr("IDS_TRANSFER_TOOLBAR_IMAGES_A2I"), tr("IDS_TRANSFER_TOOLBAR_VIDEOS_A2I")))
            .at(Place::RowMenu, "miSelA2I", text(tr("IDS_TRANSFER_SEL_IMAGES_A2I"), tr("IDS_TRANSFER_SEL_VIDEOS_A2I")))
            .at(Place::GroupMenu, "miBucketA2I",
                text(tr("IDS_TRANSFER_BUCKET_IMAGES_A2I"), tr("IDS_TRANSFER_BUCKET_VIDEOS_A2I")))
            .enabledIf(source_.anyDevice(PageSource::Kind::IOS))
            .offeredIf(android),
        PageCommand(":res/mi_export-sms.png", on(&PhotosMainForm::exportItems))
            .at(Place::Toolbar, "miToolbarExport",
                text(tr("IDS_EXPORT_TOOLBAR_IMAGES"), tr("IDS_EXPORT_TOOLBAR_VIDEOS")))
            .at(Place::RowMenu, "miSelExport", text(tr("IDS_EXPORT_SEL_IMAGES"), tr("IDS_EXPORT_SEL_VIDEOS")))
            .at(Place::GroupMenu, "miBucketExport",
                text(tr("IDS_EXPORT_BUCKET_IMAGES"), tr("IDS_EXPORT_BUCKET_VIDEOS")))
            .offeredIf(android),
    };
}


// The album list gets a fifth of the new width and the grid the rest, both truncated. For example,
// 954 px gives 190 and 763.
void PhotosMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width();
    splitter->setSizes({int(0.2 * w), int(0.8 * w)});
}

namespace {

// A stored picture's thumbnail, named after it: "<complete base name>.thm".
// Older stores named it up to the first dot; such a file stands in when the
// picture has none of its own, unless another picture of the album has that
// name (x.thm is the thumbnail of x.jpg, never of x.1.jpg).
QString storedThumbnailName(const QFileInfo& picture, const QSet<QString>& files, const QSet<QString>& pictureNames) {
    const QString own = picture.completeBaseName() + QStringLiteral(".thm");
    const QString firstDot = picture.baseName() + QStringLiteral(".thm");
    // Worked case: for "x.1.jpg", own is "x.1.thm" and firstDot is "x.thm". "x.thm" is returned
    // only if "x.1.thm" is absent, "x.thm" is present and no "x.jpg" is in the album. If "x.jpg"
    // is there, "x.1.thm" is returned even though it does not exist yet.
    if (!files.contains(own) && files.contains(firstDot) && !pictureNames.contains(picture.baseName()))
        return firstDot;
    return own;
}

}  // namespace

QList<_PhotoBucket> PhotosMainForm::readStoredAlbums(const QDir& folder, const std::function<bool()>& cancelled) {
    QList<_PhotoBucket> albums;
    const QFileInfoList subfolders =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& sub : subfolders) {
        // Album ids count from 1 in listing order. A sub-folder with no pictures still becomes an
        // album, with an empty photo list.
        _PhotoBucket album(albums.size() + 1, sub.fileName());
        const QDir dir(sub.absoluteFilePath());
        const QFileInfoList pictures =
            dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
        // One listing tells which thumbnails exist: no file is asked for on its own.
        const QStringList fileNames = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        const QSet<QString> files(fileNames.begin(), fileNames.end());
        // Holds complete base names, so "x.jpg" puts "x" here and blocks any other picture from
        // borrowing "x.thm".
        QSet<QString> pictureNames;
        for (const QFileInfo& picture : pictures)
            pictureNames.insert(picture.completeBaseName());
        for (const QFileInfo& picture : pictures) {
            // Cancel is checked once per picture. The throw leaves through the caller's job, and
            // loadStored treats a failed job as an empty page.
            if (cancelled && cancelled())
                throw -1;
            _Photo photo;
            photo.name = picture.completeBaseName();
            photo.date = picture.lastModified();
            photo.thumbPath = dir.absoluteFilePath(storedThumbnailName(picture, files, pictureNames));
            // The picture itself, so that an export copies it, not its thumbnail.
            photo.path = picture.absoluteFilePath();
            photo.albumName = album.name;
            photo.albumId = album.id;
            album.photos.append(photo);
        }
        albums.append(album);
    }
    return albums;
}

// Both models are cleared first. A stored source takes precedence over its kind, and a source of
// any other kind leaves the page empty. The title and count then describe the whole grid.
void PhotosMainForm::load() {
    bucketModel.removeChildren(nullptr);
    photoModel.removeChildren(nullptr);
    if (source_.stored())
        loadStored();
    else if (source_.kind() == PageSource::Kind::Android)
        loadAndroid();
    else if (source_.kind() == PageSource::Kind::IOS)
        loadIOS();
    lbBucketTitle->setText(text(tr("IDS_ALL_PHOTOS"), tr("IDS_ALL_VIDEOS")));
    lbCount->setText(tr("Total:%1").arg(photoModel.rowCount()));
}

// The first call makes the stored thumbnail thread and connects its refresh to the grid. Later
// calls only stop it, because showItems() restarts it with the new queue.
void PhotosMainForm::loadStored() {
    if (storedThumbs_) {
        storedThumbs_->stop();
    } else {
        storedThumbs_ = std::make_unique<StoredThumbnailsThread>();
        connect(storedThumbs_.get(), &StoredThumbnailsThread::refresh, &photoModel,
                &ItemModelPhotoIcon::updateThumbnail);
    }
    // The album folder is the store's photo node or video node, following the page kind.
    const QDir albumsFolder(source_.storeFile(photos() ? NodePhotos : NodeVideos));
    QList<_PhotoBucket> albums;
    QList<_Photo> all;
    // Thousands of pictures are read off the GUI thread; Cancel leaves the page empty.
    ProgressForm form(photos() ? tr("Reading the stored photos...") : tr("Reading the stored videos..."), this);
    if (!runJob(form, [&] {
            albums = readStoredAlbums(albumsFolder, [&form] { return form.cancelled(); });
            for (const _PhotoBucket& album : std::as_const(albums))
                all += album.photos;
            // All albums are merged and sorted newest first. The stable sort keeps album order
            // among photos with equal dates.
            std::stable_sort(all.begin(), all.end(), photoLaterFirst);
        })) {
        // After a cancel or an error nothing partial is shown: both lists are emptied before the
        // models are filled.
        albums.clear();
        all.clear();
    }
    for (const _PhotoBucket& album : std::as_const(albums))
        bucketModel.appendNode(new ItemModelBucket::_BucketItemNode(album));
    showItems(all);
    bucketModel.emitLayoutChanged();
}

// Stops whichever thumbnail threads exist; a page has at most the one its source needs. The
// threads stay alive for reuse.
void PhotosMainForm::stopThumbnails() {
    if (androidThumbs_)
        androidThumbs_->stop();
    if (iosThumbs_)
        iosThumbs_->stop();
    if (storedThumbs_)
        storedThumbs_->stop();
}

// On the first call, the device record is copied and the thumbnail thread is built on that copy,
// so the thread never reads the tree's record. The loading worker itself uses source_.android()
// directly.
void PhotosMainForm::loadAndroid() {
    if (androidThumbs_) {
        androidThumbs_->stop();
    } else {
        androidCopy_ = std::make_unique<AndroidDevice>(*source_.android());
        androidThumbs_ = std::make_unique<AndroidLoadThumbnailsThread>(androidCopy_.get(), nullptr);
        connect(androidThumbs_.get(), &AndroidLoadThumbnailsThread::refresh, &photoModel,
                &ItemModelPhotoIcon::updateThumbnail);
    }
    ProgressForm form(text(tr("IDS_LOADING_ANDROID_IMAGES"), tr("IDS_LOADING_ANDROID_VIDEOS")), this);
    AndroidLoadImagesThread thread(kind_, source_.android(), &form, this);
    // What arrived before a failure or a cancel is still shown.
    runWorker(form, thread);
    for (const _PhotoBucket& album : thread.albums())
        bucketModel.appendNode(new ItemModelBucket::_BucketItemNode(album));
    showItems(thread.allItems());
    bucketModel.emitLayoutChanged();
}

// Unlike the Android load, a cancelled or failed iOS load returns before anything is shown,
// leaving the models that load() cleared empty.
void PhotosMainForm::loadIOS() {
    if (iosThumbs_) {
        iosThumbs_->stop();
    } else {
        iosCopy_ = std::make_unique<IOSDevice>(*source_.ios());
        iosThumbs_ = std::make_unique<IOSLoadThumbnailsThread>(iosCopy_.get());
        connect(iosThumbs_.get(), &IOSLoadThumbnailsThread::refresh, &photoModel,
                &ItemModelPhotoIcon::updateThumbnail);
    }
    ProgressForm form(text(tr("IDS_LOADING_IOS_IMAGES"), tr("IDS_LOADING_IOS_VIDEOS")), this);
    IOSLoadPhotosThread thread(kind_, source_.ios(), &form, this);
    if (!runWorker(form, thread))
        return;
    bucketModel.removeChildren(nullptr);
    photoModel.removeChildren(nullptr);
    for (const _PhotoBucket& album : thread.albums())
        if (!album.photos.isEmpty() || photos())
            bucketModel.appendNode(new ItemModelBucket::_BucketItemNode(album));
    showItems(thread.allItems());
    bucketModel.emitLayoutChanged();
}

// Fills the grid with items (newest first already) and sets the thumbnail
// thread of the source, if any, to work on them in row order.
void PhotosMainForm::showItems(const QList<_Photo>& items) {
    // Stops every thumbnail thread before the grid is replaced. Android, then iOS, is chosen
    // first; otherwise the stored thread, if any, gets the queue.
    stopThumbnails();
    photoModel.removeChildren(nullptr);
    if (androidThumbs_) {
        for (const _Photo& p : items) {
            photoModel.appendNode(
                new ItemModelPhotoIcon::_PhotoIconItemNode(p, androidThumbs_->thumbnailFile(p.thumbPath)));
            // The Android thread works from its paths list. Each path is appended in row order,
            // and the thread is started only after the layout change.
            androidThumbs_->paths.append(p.thumbPath);
        }
        photoModel.emitLayoutChanged();
        androidThumbs_->start();
        return;
    }
    if (iosThumbs_) {
        for (const _Photo& p : items)
            photoModel.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(p, iosThumbs_->thumbnailFile(p)));
        photoModel.emitLayoutChanged();
        iosThumbs_->setQueue(items);
        iosThumbs_->start();
        return;
    }
    for (const _Photo& p : items)
        photoModel.appendNode(new ItemModelPhotoIcon::_PhotoIconItemNode(p, p.thumbPath));
    photoModel.emitLayoutChanged();
    if (storedThumbs_) {
        storedThumbs_->setQueue(items);
        storedThumbs_->start();
    }
}

// Only the first selected index is used. Its album's photos are copied and sorted newest first
// before they are shown.
void PhotosMainForm::bucketActivated(const QItemSelection& selected, const QItemSelection&) {
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    const auto* node = static_cast<const ItemModelBucket::_BucketItemNode*>(indexes.first().internalPointer());
    QList<_Photo> items = node->bucket.photos;
    std::stable_sort(items.begin(), items.end(), photoLaterFirst);
    // When the source has neither an Android nor an iOS record, the grid is emptied. The title and
    // count still come from the album itself.
    if (!source_.android() && !source_.ios())
        items.clear();
    showItems(items);
    lbBucketTitle->setText(node->bucket.name);
    lbCount->setText(tr("Total:%1").arg(node->bucket.photos.size()));
}

QList<_Photo> PhotosMainForm::gridItems() const {
    return photoModel.photos();
}

// Selected rows map to photoModel.photos() by row number. A row past the end of that list is
// skipped rather than read.
QList<_Photo> PhotosMainForm::selectedItems() const {
    const QList<_Photo> all = photoModel.photos();
    QList<_Photo> list;
    for (const QModelIndex& index : iconPhotos->selectionModel()->selectedRows(0))
        if (index.row() < all.size())
            list.append(all.at(index.row()));
    return list;
}

// Rows::Selected always uses the selection. SelectedOrAll uses the selection when one exists and
// the whole grid otherwise, and any other value uses the whole grid.
QList<_Photo> PhotosMainForm::items(Rows rows) const {
    const bool any = iconPhotos->selectionModel()->hasSelection();
    return rows == Rows::Selected || (rows == Rows::SelectedOrAll && any) ? selectedItems() : gridItems();
}

// With nothing selected, a right click opens no menu. The same holds for the album list below.
void PhotosMainForm::photoItemContextMenu() {
    if (iconPhotos->selectionModel()->hasSelection())
        showContextMenu(Place::RowMenu);
}

void PhotosMainForm::bucketContextMenu() {
    if (listBucket->selectionModel()->hasSelection())
        showContextMenu(Place::GroupMenu);
}

// Only Android pages react. A double-click exports that one item, which first asks for a target
// folder.
void PhotosMainForm::dbClicked(const QModelIndex& index) {
    if (source_.kind() != PageSource::Kind::Android || !index.isValid())
        return;
    const QList<_Photo> all = photoModel.photos();
    if (index.row() < all.size())
        exportItems({all.at(index.row())});
}

// Nothing happens without a device record or without items. An empty folder choice means the
// dialog was cancelled. mkpath makes sure the target exists before anything is copied into it.
void PhotosMainForm::exportItems(const QList<_Photo>& items) {
    if ((!source_.android() && !source_.ios()) || items.isEmpty())
        return;
    const QString chosen = askExistingDirectory(this, QString(), QDir::home().absolutePath());
    if (chosen.isEmpty())
        return;
    QDir target(chosen);
    target.mkpath(QStringLiteral("."));
    // A stored source is checked only after a device record is known to exist, and it copies local
    // files instead of running a download worker.
    if (source_.stored()) {
        exportStored(items, target);
        return;
    }
    // files must outlive the worker, which receives its raw item pointers. Any source that is not
    // Android takes the iOS download path.
    FileItems files(items);
    ProgressForm form(tr("IDS_DOWNLOADING_FILES"), this);
    if (source_.kind() == PageSource::Kind::Android) {
        AndroidDownloadFilesThread thread(source_.android(), files.items, target, &form, this);
        runWorker(form, thread);
    } else {
        IOSDownloadAfcFilesThread thread(source_.ios(), files.items, target, &form, this);
        runWorker(form, thread);
    }
}

// A stored device has no phone to ask: its pictures are copied from the
// stored folder, each under its own name made safe and unique in target.
void PhotosMainForm::exportStored(const QList<_Photo>& items, const QDir& target) {
    int copied = 0;
    QStringList failed;
    for (const _Photo& p : items) {
        // A name that safeFileName empties falls back to "unnamed.jpg". uniqueFilePath keeps each
        // copy from landing on an existing file.
        QString name = safeFileName(QFileInfo(p.path).fileName());
        if (name.isEmpty())
            name = QStringLiteral("unnamed.jpg");
        if (QFile::copy(p.path, uniqueFilePath(target.filePath(name))))
            ++copied;
        else
            failed << p.path;
    }
    // When every copy succeeds, the count is reported. Otherwise the error box lists each failed
    // source path on its own line and does not show the count.
    if (failed.isEmpty())
        showInfoBox(tr("IDS_SUC_DOWNLOAD_%1_FILES").arg(copied));
    else
        showErrorBox(BoxText::rich(tr("IDS_FAILED_COPY_FILES_%1")).arg(failed.join(QLatin1Char('\n'))));
}

void PhotosMainForm::itunesNotice(const QList<_Photo>& items) {
    showWarningBox(tr("NOT_SUPPORT_PHOTOS_TO_IOS_EXPORT_USE_ITUNES"));
    exportItems(items);
}
