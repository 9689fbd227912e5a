#pragma once
// Pictures and videos (AndroidUploadImagesThread) or music and ringtones
// (AndroidUploadMusicThread) from the computer into a phone's media
// collections: each file is offered by name and modification time, and the
// phone decides whether it wants it and where it keeps it. Kinds: 15
// pictures, else videos; 17 music, else ringtones. A file is sent as long as
// it was when opened; one that shrinks meanwhile fails the upload.
#include "AndroidMediaSendThread.h"

class AndroidUploadMediaThread : public AndroidMediaSendThread {
    Q_OBJECT
protected:
    AndroidUploadMediaThread(const AndroidDevice* device, Kind kind, const QList<QString>& files,
                             ProgressForm* progress, QObject* parent);
    void sendContent(const Item& item, QTcpSocket* phone) override;

private:
    static QList<Item> items(const QList<QString>& files);
};

class AndroidUploadImagesThread : public AndroidUploadMediaThread {
    Q_OBJECT
public:
    AndroidUploadImagesThread(int kind, const AndroidDevice* device, const QList<QString>& files,
                              ProgressForm* progress, QObject* parent);
};

class AndroidUploadMusicThread : public AndroidUploadMediaThread {
    Q_OBJECT
public:
    AndroidUploadMusicThread(int kind, const AndroidDevice* device, const QList<QString>& files,
                             ProgressForm* progress, QObject* parent);
};
