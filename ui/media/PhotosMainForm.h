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
#include "ui/media/ThumbnailReader.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageSource.h"

#include <QDir>
#include <QItemSelection>

#include <functional>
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

    // The albums of a stored device's "photos" or "videos" folder: one per
    // sub-folder in listing order, each with its "*.jpg" files and where its
    // thumbnail is or goes (the page makes missing ones in the background):
    // "<complete base name>.thm", or an older store's "<name up to the first
    // dot>.thm" that no other picture of the album is named after. Links are
    // not followed. Any thread; throws the integer -1 when cancelled() says so.
    static QList<_PhotoBucket> readStoredAlbums(const QDir& folder, const std::function<bool()>& cancelled = {});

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

protected:
    // The grid's menu is the row menu, the album list's the group menu.
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool photos() const { return kind_ == kPhotos; }
    QString text(const QString& photoText, const QString& videoText) const { return photos() ? photoText : videoText; }
    QList<_Photo> items(Rows rows) const;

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
    // Decodes the grid's thumbnail files; goes before the models.
    ThumbnailReader thumbnailReader_;
};
