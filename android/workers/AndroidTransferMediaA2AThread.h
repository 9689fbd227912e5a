#pragma once
// Pictures and videos (AndroidTransferImagesA2AThread) or music and
// ringtones (AndroidTransferMusicA2AThread) from one phone to another: each
// file the target asks for is read from the source's "download" service and
// relayed block by block as it arrives; nothing is stored on the computer.
// A source that sends more or fewer bytes than it announced fails the copy,
// so the target never keeps a file that differs from what it was told.
#include "AndroidMediaSendThread.h"

#include "core/MusicTrack.h"
#include "core/Photo.h"

class AndroidTransferMediaA2AThread : public AndroidMediaSendThread {
    Q_OBJECT
protected:
    AndroidTransferMediaA2AThread(const AndroidDevice* source, const AndroidDevice* target, Kind kind,
                                  QList<Item> items, ProgressForm* progress, QObject* parent);
    void openSource() override;
    QString sourceId() const override;
    QString sourceNameField() const override;
    void sendContent(const Item& item, QTcpSocket* phone) override;
    void closeSource() override;

private:
    const AndroidDevice* source_;
    QTcpSocket* sourceSocket_ = nullptr;
};

class AndroidTransferImagesA2AThread : public AndroidTransferMediaA2AThread {
    Q_OBJECT
public:
    AndroidTransferImagesA2AThread(int mediaKind, const AndroidDevice* source, const AndroidDevice* target,
                                   const QList<_Photo>& items, ProgressForm* progress, QObject* parent);
};

class AndroidTransferMusicA2AThread : public AndroidTransferMediaA2AThread {
    Q_OBJECT
public:
    AndroidTransferMusicA2AThread(int mediaKind, const AndroidDevice* source, const AndroidDevice* target,
                                  const QList<_MusicTrack>& items, ProgressForm* progress, QObject* parent);
};
