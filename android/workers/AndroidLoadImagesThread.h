#pragma once
// Lists a phone's pictures (node type 15) or videos (any other type) from the
// companion app's "images" or "videos" service into albums kept in memory for
// the photos page. Writes no database. The page reads allItems() and albums()
// after its wait, whatever the outcome: a failed or cancelled run leaves what
// arrived before.
#include "AndroidLoadThread.h"

#include "core/Photo.h"

#include <QMap>

class AndroidLoadImagesThread : public AndroidLoadThread {
    Q_OBJECT
public:
    static constexpr int kPictures = 15;

    AndroidLoadImagesThread(int mediaKind, const AndroidDevice* device, ProgressForm* progress, QObject* parent);

    // Every album's photos, newest first.
    QList<_Photo> allItems() const;
    // The albums by name (UTF-16 code units, upper case first).
    QList<_PhotoBucket> albums() const;

protected:
    void load() override;

private:
    int mediaKind_;
    QMap<qint64, _PhotoBucket> albumMap_;
};
