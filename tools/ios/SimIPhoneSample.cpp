#include "SimIPhoneSample.h"

#include "core/CallRecord.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "ios/db/IOS8CallsDbCore.h"
#include "ios/messages/IOS6MessageDb.h"
#include "SimIPhoneMedia.h"
#include "SimIPhoneRecords.h"
#include "samplefiles.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace simiphonesample {

namespace {

// Seconds since 2001 of the sample's messages and calls: early 2013, around
// the Android sample's own dates, so both phones' messages interleave.
constexpr int kBase = 378700000;

// The call store's Core Data tables as the device creates them.
const char kCallStoreSchema[] =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER, "
    "ZCALLTYPE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, "
    "ZDATE TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZNAME VARCHAR, ZUNIQUE_ID VARCHAR);"
    "CREATE INDEX ZCALLRECORD_ZDATE_INDEX ON ZCALLRECORD (ZDATE);"
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
    "INSERT INTO Z_PRIMARYKEY VALUES (1, 'CallRecord', 0, 0);";

void replaceWith(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot write " + to.toStdString());
}

class Messages {
public:
    explicit Messages(const QDir& folder) : db_(folder, QStringLiteral("310"), false) { db_.open(); }

    qint64 chat(const QString& number) {
        _MsgHandle h;
        h.id = number;
        h.service = QStringLiteral("SMS");
        _MsgChat c;
        c.guid = QStringLiteral("SMS;-;") + number;
        c.service_name = QStringLiteral("SMS");
        c.chat_identifier = number;
        c.participants.insert(number, &h);
        return db_.insertChat(c);
    }
    qint64 message(qint64 chat, const QString& number, int date, const QString& text, bool fromMe) {
        _MsgHandle h;
        h.id = number;
        h.service = QStringLiteral("SMS");
        qint64 handle = db_.findHandle(h);
        if (handle == 0)
            handle = db_.insertHandle(h);
        _MsgMessage m;
        m.guid = newGuid();
        m.text = text;
        m.date = m.date_read = m.date_delivered = date;
        m.is_from_me = fromMe ? 1 : 0;
        m.service = QStringLiteral("SMS");
        const qint64 row = db_.insertMessage(m, handle, 0, QString());
        db_.joinChatMessage(chat, row);
        db_.updateChatLast(chat, date);
        return row;
    }
    void attach(qint64 message, const QString& guid, const QString& filename) {
        _MsgAttachment a;
        a.guid = guid;
        a.filename = filename;
        a.mime_type = QStringLiteral("image/jpeg");
        a.uti = QStringLiteral("public.jpeg");
        a.transfer_name = QFileInfo(filename).fileName();
        db_.joinMessageAttachment(message, db_.insertAttachment(a));
    }
    void close() { db_.close(); }

private:
    IOS6MessageDb db_;
};

void writeMessages(const QDir& device) {
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    const QString pictureGuid = QStringLiteral("8F1D2C3B-4A59-4687-9A0B-1C2D3E4F5A6B");
    const QString picturePath = QStringLiteral("Library/SMS/Attachments/6b/11/%1/IMG_0042.JPG").arg(pictureGuid);
    {
        Messages sms{QDir(work.path())};
        const qint64 shared = sms.chat(QString::fromLatin1(kSharedNumber));
        sms.message(shared, QString::fromLatin1(kSharedNumber), kBase + 3000, QStringLiteral("Got a new iPhone!"), true);
        sms.message(shared, QString::fromLatin1(kSharedNumber), kBase + 9000,
                    QStringLiteral("Nice. Send me a picture of it."), false);
        const qint64 own = sms.chat(QString::fromLatin1(kOwnNumber));
        sms.message(own, QString::fromLatin1(kOwnNumber), kBase + 5000, QStringLiteral("Dinner at 7 <b>sharp</b> & on time"),
                    false);
        const qint64 picture = sms.chat(QString::fromLatin1(kPictureNumber));
        sms.message(picture, QString::fromLatin1(kPictureNumber), kBase + 20000, QStringLiteral("Where was this?"), false);
        const qint64 withPicture = sms.message(picture, QString::fromLatin1(kPictureNumber), kBase + 21000,
                                               QString(QChar(0xFFFC)), true);
        sms.attach(withPicture, pictureGuid, QStringLiteral("~/") + picturePath);
        sms.close();
    }
    replaceWith(QDir(work.path()).filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db")),
                device.filePath(QStringLiteral("HomeDomain/Library/SMS/sms.db")));
    samplefiles::writeFile(device.filePath(QStringLiteral("MediaDomain/") + picturePath),
                           samplefiles::picture(160, 120, QColor(0x2a, 0x7a, 0xb8), QColor(0xe8, 0xd3, 0x9a)));
}

void writeCalls(const QDir& device) {
    const QString path = device.filePath(QStringLiteral("HomeDomain/Library/CallHistoryDB/CallHistory.storedata"));
    samplefiles::writeDatabase(path, QString::fromLatin1(kCallStoreSchema));
    IOS8CallsDbCore store;
    store.open(path);
    const auto call = [](const char* number, int offset, int flags, int duration) {
        _CallRecord c;
        c.address = QString::fromLatin1(number);
        c.date = QDateTime::fromSecsSinceEpoch(qint64(kBase) + offset + kMsgEpochOffset, Qt::UTC);
        c.flags = flags;
        c.duration = duration;
        c.answered = flags == 8 ? 0 : 1;
        return c;
    };
    const _CallRecord calls[] = {call(kSharedNumber, 4000, 5, 120), call(kOwnNumber, 6000, 4, 45),
                                 call(kPictureNumber, 22000, 8, 0)};
    static_assert(std::size(calls) == kCalls);
    for (const _CallRecord& c : calls)
        store.mergeCalls(nullptr, &c);
    store.updateMaxPrimaryKey();
    store.close();
}

}  // namespace

void write(const QDir& deviceFolder) {
    deviceFolder.mkpath(QStringLiteral("."));
    {
        QSettings info(deviceFolder.filePath(QStringLiteral("device.ini")), QSettings::IniFormat);
        info.setValue(QStringLiteral("name"), QStringLiteral("Sim iPhone"));
        info.setValue(QStringLiteral("productType"), QStringLiteral("iPhone7,2"));
        info.setValue(QStringLiteral("productVersion"), QStringLiteral("8.4"));
        info.setValue(QStringLiteral("serial"), QStringLiteral("SIMIPHONE001"));
        info.setValue(QStringLiteral("countryCode"), QStringLiteral("310"));
        info.sync();
        if (info.status() != QSettings::NoError)
            throw std::runtime_error("cannot write device.ini");
    }
    writeMessages(deviceFolder);
    writeCalls(deviceFolder);
    simiphonemedia::write(deviceFolder);
    simiphonerecords::write(deviceFolder);
}

}  // namespace simiphonesample
