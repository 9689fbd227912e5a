#pragma once
// One attached file: the columns of the attachment table of the iOS 6
// message database plus where the file lies on this computer.
#include <QByteArray>
#include <QString>

struct _MsgAttachment {
    qint64 rowid = 0;
    QString guid;
    qint32 created_date = 0;  // seconds since 2001
    qint32 start_date = 0;
    QString filename;         // the device path, e.g. "~/Library/SMS/Attachments/..."
    QString uti;              // e.g. "public.jpeg"
    QString mime_type;
    qint32 transfer_state = 5;
    qint32 is_outgoing = 0;
    QByteArray user_info;
    QString transfer_name;    // the file's own name
    qint64 total_bytes = 0;
    QString localPath;        // the file on this computer
};

// True for the MIME types of a contact card: "text/x-vCard" and "text/vcard",
// letter case ignored.
bool isVCardMimeType(const QString& mime);

// Path of a small picture (longer side 120 pixels) of an image attachment,
// made on first use in its messagePictureDir and reused
// while the file keeps its path, size and modification time. Loads the file
// as JPEG, else as PNG, and saves in that format. When the file is neither,
// or cannot be read, the path is returned and no file is there. Callable from
// any thread; never throws.
QString attachmentThumbnail(const _MsgAttachment& attachment);

// What is made from a data folder's messages (thumbnails, contact-card
// pictures, the conversation view's files) lives under "message_cache" in the
// data root, where "Clear Cache files" removes it, in one folder per data
// folder: "message_cache/<area>/<name>" for a path in (or of) the data folder
// "<area>/<name>" of the data root (a local database, a device or backup
// cache, a stored device), so that deleting a local database removes its
// folder too; "message_cache/other" for any other path. They show personal
// data, so they never go to the shared temporary folder. Not created here.
QString messageCacheRoot();
QString messageCacheOf(const QString& path);
// messageCacheOf(path) made when missing, mode 0700: where the pictures of
// the attachment file at path go.
QString messagePictureDir(const QString& path);
