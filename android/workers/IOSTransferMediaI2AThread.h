#pragma once
// Pictures and videos (IOSTransferImagesI2AThread) or music
// (IOSTransferMusicI2AThread) from an iOS device's media file system to a
// phone: each file the phone asks for is read through the device's file
// service and sent in half-megabyte blocks. Exactly the size announced is
// sent: a read that fails or ends early fails the copy before the file is
// closed with ".", so the phone never takes a short file as complete.
#include "AndroidMediaSendThread.h"

#include "core/MusicTrack.h"
#include "core/Photo.h"

#include <memory>

class AfcConnection;
class IOSDevice;

class IOSTransferMediaI2AThread : public AndroidMediaSendThread {
    Q_OBJECT
public:
    ~IOSTransferMediaI2AThread() override;

protected:
    // unreadable: the failure text of a file that cannot be read, %1 its path.
    IOSTransferMediaI2AThread(const IOSDevice* iosDevice, const AndroidDevice* target, Kind kind, QList<Item> items,
                              QString deviceNameField, QString unreadable, ProgressForm* progress, QObject* parent);
    QString transfer() override;
    void openSource() override;
    QString sourceId() const override;
    QString sourceNameField() const override { return deviceNameField_; }
    void sendContent(const Item& item, QTcpSocket* phone) override;

private:
    const IOSDevice* ios_;
    QString deviceNameField_;
    QString unreadable_;
    std::unique_ptr<AfcConnection> afc_;
};

class IOSTransferImagesI2AThread : public IOSTransferMediaI2AThread {
    Q_OBJECT
public:
    IOSTransferImagesI2AThread(int mediaKind, const IOSDevice* iosDevice, const AndroidDevice* target,
                               const QList<_Photo>& items, ProgressForm* progress, QObject* parent);
};

class IOSTransferMusicI2AThread : public IOSTransferMediaI2AThread {
    Q_OBJECT
public:
    IOSTransferMusicI2AThread(const IOSDevice* iosDevice, const AndroidDevice* target,
                              const QList<_MusicTrack>& items, ProgressForm* progress, QObject* parent);
};
