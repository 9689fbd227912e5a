#pragma once
// The photos or videos page of a phone or an iOS device, connected or stored:
// the album list, the icon grid with thumbnails that arrive in the
// background, and export of items to a folder of the computer. The thumbnail
// threads work on the page's own copy of the device record and are stopped
// before the grid changes and before the page goes, so a device leaving the
// tree while thumbnails load is harmless.
#include "core/Photo.h"
#include "ui/media/ItemModelBucket.h"
#include "ui/media/ItemModelPhotoIcon.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageActions.h"
#include "ui/pagebase/PageSource.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelection>

#include <memory>

class AndroidDevice;
class AndroidLoadThumbnailsThread;
class IOSDevice;
class IOSLoadThumbnailsThread;
class MyListView;
class QLabel;
class QSplitter;
class StoredThumbnailsThread;

class PhotosMainForm : public AbsMainForm {
    Q_OBJECT
public:
    PhotosMainForm(int kind, const PageSource& source, QWidget* parent = nullptr);
    ~PhotosMainForm() override;

    QList<QAction*> toolbarActions() override;
    QList<PageAction> toolbarEntries() const;
    QList<PageAction> gridMenuEntries() const;
    QList<PageAction> bucketMenuEntries() const;

    // The albums of a stored device's "photos" or "videos" folder: one per
    // sub-folder in listing order, each with its "*.jpg" files and where its
    // thumbnail is or goes (the page makes missing ones in the background);
    // links are not followed.
    static QList<_PhotoBucket> readStoredAlbums(const QDir& folder);
    // The thumbnail file of a stored picture: "<complete base name>.thm", or
    // an existing "<name up to the first dot>.thm" of an older store.
    static QString storedThumbnailFile(const QFileInfo& picture);

    // Copies of the grid's items in row order, and of its selected rows.
    QList<_Photo> gridItems() const;
    QList<_Photo> selectedItems() const;

    AndroidLoadThumbnailsThread* androidThumbnails() const { return androidThumbs_.get(); }
    IOSLoadThumbnailsThread* iosThumbnails() const { return iosThumbs_.get(); }
    StoredThumbnailsThread* storedThumbnails() const { return storedThumbs_.get(); }

    ItemModelBucket bucketModel;
    ItemModelPhotoIcon photoModel;
    QSplitter* splitter = nullptr;
    MyListView* listBucket = nullptr;
    MyListView* iconPhotos = nullptr;
    QLabel* lbBucketTitle = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void photoItemContextMenu();
    void bucketActivated(const QItemSelection& selected, const QItemSelection& deselected);
    void dbClicked(const QModelIndex& index);
    void bucketContextMenu();
    void miBucketExport();
    void miSelExport();
    void miToolbarExport();
    void miBucketA2I();
    void miSelA2I();
    void miToolbarA2I();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool photos() const { return kind_ == kPhotos; }
    const char* text(const char* photoKey, const char* videoKey) const { return photos() ? photoKey : videoKey; }
    QList<_Photo> toolbarItems() const;

    void load();
    void loadStored();
    void loadAndroid();
    void loadIOS();
    void stopThumbnails();
    void showItems(const QList<_Photo>& items);
    void exportItems(const QList<_Photo>& items);
    void exportStored(const QList<_Photo>& items, const QDir& target);
    void itunesNotice(const QList<_Photo>& items);

    static constexpr int kPhotos = 15;

    int kind_;
    PageSource source_;
    // The threads' own copies of the device record, made with the threads.
    std::unique_ptr<AndroidDevice> androidCopy_;
    std::unique_ptr<IOSDevice> iosCopy_;
    std::unique_ptr<AndroidLoadThumbnailsThread> androidThumbs_;
    std::unique_ptr<IOSLoadThumbnailsThread> iosThumbs_;
    std::unique_ptr<StoredThumbnailsThread> storedThumbs_;
};
