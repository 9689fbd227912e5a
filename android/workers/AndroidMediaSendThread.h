#pragma once
// The shape every thread shares that puts media files into a phone's media
// collections through the companion app's restore service of the kind
// ("images", "videos", "music", "ringtones"): the header "$uid:" and
// "$device:" naming the source, then per item an offer (item command plus
// Base64 file name, seconds since 1970, Base64 source path and, for pictures
// and videos, Base64 album), the phone's answer (the whole line "1" asks for
// the file, anything else declines), the file's blocks when asked, and the
// phone's closing item command. The success text counts every item offered,
// declined ones included. Subclasses say where the bytes come from.
#include "AndroidTransferThread.h"

#include <QDateTime>
#include <QList>
#include <QString>

class AndroidMediaSendThread : public AndroidTransferThread {
    Q_OBJECT
public:
    struct Kind {
        QString service;  // the restore service
        QString command;  // "$img:", "$video:" or "$music:"
        bool album;       // the offer carries an album field
        QString success;  // the success text, %1 the items offered
    };
    struct Item {
        QString status;    // the progress status while the item goes
        QString fileName;  // the name the phone stores it under
        QDateTime date;
        QString path;  // where the source keeps it (an empty field from the computer)
        QString album;
        QString source;  // where the bytes are read from
    };
    static Kind picturesOrVideos(int mediaKind, const QString& picturesSuccess, const QString& videosSuccess);
    static Kind musicOrRingtones(int mediaKind, const QString& musicSuccess, const QString& ringtonesSuccess);
    // The offer's fields after the item command.
    static QString offerArgument(const Item& item, bool album);

protected:
    AndroidMediaSendThread(const AndroidDevice* target, Kind kind, QList<Item> items, ProgressForm* progress,
                           QObject* parent);

    // Opens the source (when it has a connection) before the phone's.
    virtual void openSource() {}
    // The header's "$uid:" and "$device:" arguments.
    virtual QString sourceId() const { return QString(); }
    virtual QString sourceNameField() const { return QString(); }
    // Sends the item's "$file:" line, blocks, "." and reads the phone's "$file:".
    virtual void sendContent(const Item& item, QTcpSocket* phone) = 0;
    // Says goodbye to the source, if it has a connection.
    virtual void closeSource() {}

    QString transfer() override;

    const AndroidDevice* target_;
    QByteArray buffer_;

private:
    Kind kind_;
    QList<Item> items_;
};
