/*
 * Writes the sample iPhone's device tree in a fixed order: device.ini, then the messages, call
 * history and address book databases, then the media and synchronised records of the two sibling
 * modules. Messages are built through IOS6MessageDb in a temporary folder, and the finished sms.db
 * is copied into HomeDomain, with its picture attachment written under MediaDomain. The call store
 * and address book start from SQL schema strings via samplefiles::writeDatabase, and calls are
 * then merged in with IOS8CallsDbCore. All message and call times are kBase plus fixed offsets, so
 * the conversations and calls interleave in a known order.
 */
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

// The address book's tables as the device (iOS 8) creates them, with its
// people. The device's triggers and full-text index call functions of its
// own and are left out; numbers are stored as the phone shows them.
const char kAddressBookSchema[] =
    "CREATE TABLE _SqliteDatabaseProperties (key TEXT, value TEXT, UNIQUE(key));"
    "CREATE TABLE ABStore (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, ExternalIdentifier TEXT, "
    "Type INTEGER, ConstraintsPath TEXT, ExternalModificationTag TEXT, ExternalSyncTag TEXT, AccountID INTEGER, "
    "Enabled INTEGER DEFAULT 1, SyncData BLOB, MeIdentifier INTEGER DEFAULT -1, Capabilities INTEGER DEFAULT 0);"
    "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT, "
    "FirstPhonetic TEXT, MiddlePhonetic TEXT, LastPhonetic TEXT, Organization TEXT, Department TEXT, Note TEXT, "
    "Kind INTEGER, Birthday TEXT, JobTitle TEXT, Nickname TEXT, Prefix TEXT, Suffix TEXT, FirstSort TEXT, "
    "LastSort TEXT, CreationDate INTEGER, ModificationDate INTEGER, CompositeNameFallback TEXT, "
    "ExternalIdentifier TEXT, ExternalModificationTag TEXT, ExternalUUID TEXT, StoreID INTEGER, DisplayName TEXT, "
    "ExternalRepresentation BLOB, FirstSortSection TEXT, LastSortSection TEXT, "
    "FirstSortLanguageIndex INTEGER DEFAULT 2147483647, LastSortLanguageIndex INTEGER DEFAULT 2147483647, "
    "PersonLink INTEGER DEFAULT -1, ImageURI TEXT, IsPreferredName INTEGER DEFAULT 1, guid TEXT, "
    "PhonemeData TEXT, AlternateBirthday TEXT, MapsData TEXT, FirstPronunciation TEXT, MiddlePronunciation TEXT, "
    "LastPronunciation TEXT, OrganizationPhonetic TEXT, OrganizationPronunciation TEXT, PreviousFamilyName TEXT, "
    "PreferredLikenessSource TEXT, PreferredPersonaIdentifier TEXT, UNIQUE(guid));"
    "CREATE TABLE ABGroup (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, ExternalIdentifier TEXT, "
    "StoreID INTEGER, ExternalModificationTag TEXT, ExternalRepresentation BLOB, ExternalUUID TEXT, guid TEXT);"
    "CREATE TABLE ABGroupMembers (UID INTEGER PRIMARY KEY, group_id INTEGER, member_type INTEGER, "
    "member_id INTEGER, UNIQUE(group_id, member_type, member_id));"
    "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, identifier INTEGER, "
    "label INTEGER, value TEXT, guid TEXT);"
    "CREATE TABLE ABMultiValueEntry (parent_id INTEGER, key INTEGER, value TEXT, UNIQUE(parent_id, key));"
    "CREATE TABLE ABMultiValueEntryKey (value TEXT, UNIQUE(value));"
    "CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));"
    "CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id);"
    "CREATE INDEX ABMultiValueLabelIndex ON ABMultiValue(label);"
    "CREATE INDEX ABPersonLinkIndex ON ABPerson(PersonLink);"
    "CREATE INDEX ABGroupMembersMemberIndex ON ABGroupMembers(member_type, member_id);"
    "INSERT INTO _SqliteDatabaseProperties VALUES ('__CPRecordSequenceNumber', '3'), ('AddressBookUUID', "
    "'9C2A3B4D-5E6F-4071-8A9B-0C1D2E3F4A5B');"
    "INSERT INTO ABStore (ROWID, Name, Type, Enabled) VALUES (0, 'Local', 0, 1);"
    "INSERT INTO ABPerson (ROWID, First, Last, Organization, Kind, CreationDate, ModificationDate, StoreID, guid) "
    "VALUES (1, '%1', '%2', NULL, 0, %7, %7, 0, 'D1C0A5E2-0000-4000-8000-000000000001'), "
    "(2, '%3', '%4', 'Quillobarte', 0, %7, %7, 0, 'D1C0A5E2-0000-4000-8000-000000000002');"
    "INSERT INTO ABMultiValueLabel (rowid, value) VALUES (1, '_$!<Mobile>!$_'), (2, '_$!<Home>!$_'), "
    "(3, '_$!<Work>!$_');"
    "INSERT INTO ABMultiValue VALUES (1, 1, 3, 0, 1, '%5', 'E2D1B6F3-0000-4000-8000-000000000001'), "
    "(2, 1, 4, 1, 2, 'anna@example.org', 'E2D1B6F3-0000-4000-8000-000000000002'), "
    "(3, 2, 3, 0, 3, '%6', 'E2D1B6F3-0000-4000-8000-000000000003');";

// Creates the target folder and removes any old file first, since QFile::copy does not overwrite
// an existing file; a failed copy throws with the target path.
void replaceWith(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot write " + to.toStdString());
}

// Small helper over IOS6MessageDb for SMS chats, messages and picture attachments; the database
// opens on construction and close() must run before its file is copied.
class Messages {
public:
    // The folder is where the database is created; "310" matches the country code written to
    // device.ini.
    explicit Messages(const QDir& folder) : db_(folder, QStringLiteral("310"), false) { db_.open(); }

    // Inserts one SMS chat for a single number and returns its row id; the guid takes the form
    // SMS;-;<number>.
    qint64 chat(const QString& number) {
        _MsgHandle h;
        h.id = number;
        h.service = QStringLiteral("SMS");
        _MsgChat c;
        c.guid = QStringLiteral("SMS;-;") + number;
        c.service_name = QStringLiteral("SMS");
        c.chat_identifier = number;
        // The participant map holds h's address, so h must stay alive until insertChat returns.
        c.participants.insert(number, &h);
        return db_.insertChat(c);
    }
    qint64 message(qint64 chat, const QString& number, int date, const QString& text, bool fromMe) {
        _MsgHandle h;
        h.id = number;
        h.service = QStringLiteral("SMS");
        // Reuses the number's handle row if one exists, and inserts a new row only when the lookup
        // gives 0, so the messages of a chat share one handle.
        qint64 handle = db_.findHandle(h);
        if (handle == 0)
            handle = db_.insertHandle(h);
        _MsgMessage m;
        m.guid = newGuid();
        m.text = text;
        // Read and delivered times equal the sent time, so every message shows as delivered and
        // read at once.
        m.date = m.date_read = m.date_delivered = date;
        m.is_from_me = fromMe ? 1 : 0;
        m.service = QStringLiteral("SMS");
        const qint64 row = db_.insertMessage(m, handle, 0, QString());
        // Links the row to its chat and sets the chat's last-message time; messages are added in
        // rising date order within each chat, so the last call leaves the latest time.
        db_.joinChatMessage(chat, row);
        db_.updateChatLast(chat, date);
        return row;
    }
    // Adds a JPEG attachment row and links it to the message; transfer_name is the path's last
    // part, e.g. IMG_0042.JPG for the sample picture.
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
    // One relative path serves twice: it is stored as ~/<path> in the attachment row and written
    // below MediaDomain/, so the row finds its file.
    const QString picturePath = QStringLiteral("Library/SMS/Attachments/6b/11/%1/IMG_0042.JPG").arg(pictureGuid);
    {
        // The block ends sms before the copy below, so the database is closed when its file is
        // taken.
        Messages sms{QDir(work.path())};
        const qint64 shared = sms.chat(QString::fromLatin1(kSharedNumber));
        // Five messages in three chats, matching kMessages; the offsets interleave the chats, e.g.
        // +3000 and +9000 here fall around the second chat's +5000.
        sms.message(shared, QString::fromLatin1(kSharedNumber), kBase + 3000, QStringLiteral("Got a new iPhone!"), true);
        sms.message(shared, QString::fromLatin1(kSharedNumber), kBase + 9000,
                    QStringLiteral("Nice. Send me a picture of it."), false);
        const qint64 own = sms.chat(QString::fromLatin1(kOwnNumber));
        sms.message(own, QString::fromLatin1(kOwnNumber), kBase + 5000, QStringLiteral("Dinner at 7 <b>sharp</b> & on time"),
                    false);
        const qint64 picture = sms.chat(QString::fromLatin1(kPictureNumber));
        sms.message(picture, QString::fromLatin1(kPictureNumber), kBase + 20000, QStringLiteral("Where was this?"), false);
        // The whole text is U+FFFC, the object replacement character, which marks where the
        // attachment stands in the message.
        const qint64 withPicture = sms.message(picture, QString::fromLatin1(kPictureNumber), kBase + 21000,
                                               QString(QChar(0xFFFC)), true);
        sms.attach(withPicture, pictureGuid, QStringLiteral("~/") + picturePath);
        sms.close();
    }
    // The built database is expected under file-relay/var/mobile/Library/SMS inside the work
    // folder, and is copied from there.
    replaceWith(QDir(work.path()).filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db")),
                device.filePath(QStringLiteral("HomeDomain/Library/SMS/sms.db")));
    // A generated 160 by 120 two-colour picture is written at the path the attachment row names.
    samplefiles::writeFile(device.filePath(QStringLiteral("MediaDomain/") + picturePath),
                           samplefiles::picture(160, 120, QColor(0x2a, 0x7a, 0xb8), QColor(0xe8, 0xd3, 0x9a)));
}

// Fills the schema's placeholders: %1 to %4 with each person's first word and the rest of the
// name, %5 and %6 with the two numbers as the phone shows them, and %7 with kBase for the creation
// and modification dates.
void writeAddressBook(const QDir& device) {
    const QString anna = QString::fromLatin1(kSharedNumberName), wei = QString::fromLatin1(kOwnNumberName);
    // A North American number as the phone shows it: "+1 (555) 123-4567".
    const auto shown = [](const char* number) {
        const QString n = QString::fromLatin1(number);
        // mid(2,3), mid(5,3) and mid(8) skip the +1 prefix: +15551234567 yields 555, 123 and 4567.
        return QStringLiteral("+1 (%1) %2-%3").arg(n.mid(2, 3), n.mid(5, 3), n.mid(8));
    };
    // The second arg() fills %7 in every place it occurs, because after the first call it is the
    // lowest placeholder left; section(' ', 1) keeps everything after the first space.
    samplefiles::writeDatabase(device.filePath(QStringLiteral("HomeDomain/Library/AddressBook/AddressBook.sqlitedb")),
                               QString::fromLatin1(kAddressBookSchema)
                                   .arg(anna.section(u' ', 0, 0), anna.section(u' ', 1), wei.section(u' ', 0, 0),
                                        wei.section(u' ', 1), shown(kSharedNumber), shown(kOwnNumber))
                                   .arg(kBase));
}

// Creates the Core Data store from kCallStoreSchema first, then opens it with IOS8CallsDbCore and
// merges the three calls into it.
void writeCalls(const QDir& device) {
    const QString path = device.filePath(QStringLiteral("HomeDomain/Library/CallHistoryDB/CallHistory.storedata"));
    samplefiles::writeDatabase(path, QString::fromLatin1(kCallStoreSchema));
    IOS8CallsDbCore store;
    store.open(path);
    // kMsgEpochOffset is added because fromSecsSinceEpoch counts from the Unix epoch, while kBase
    // counts from the later reference the messages use.
    const auto call = [](const char* number, int offset, int flags, int duration) {
        _CallRecord c;
        c.address = QString::fromLatin1(number);
        c.date = QDateTime::fromSecsSinceEpoch(qint64(kBase) + offset + kMsgEpochOffset, Qt::UTC);
        c.flags = flags;
        c.duration = duration;
        // Only flags 8 marks a call as unanswered; the third call uses it, with duration 0.
        c.answered = flags == 8 ? 0 : 1;
        return c;
    };
    const _CallRecord calls[] = {call(kSharedNumber, 4000, 5, 120), call(kOwnNumber, 6000, 4, 45),
                                 call(kPictureNumber, 22000, 8, 0)};
    // Ties the array to kCalls in the header, so adding a call here without changing the count
    // fails to compile.
    static_assert(std::size(calls) == kCalls);
    for (const _CallRecord& c : calls)
        store.mergeCalls(nullptr, &c);
    // Runs once, after all merges and before close().
    store.updateMaxPrimaryKey();
    store.close();
}

}  // namespace

// Writes in this order: device.ini first, then messages, calls, address book, media and records.
void write(const QDir& deviceFolder) {
    deviceFolder.mkpath(QStringLiteral("."));
    {
        // The QSettings lives in its own block, so device.ini is flushed and released before
        // simiphonemedia::write adds its [apps] group to the same file.
        QSettings info(deviceFolder.filePath(QStringLiteral("device.ini")), QSettings::IniFormat);
        info.setValue(QStringLiteral("name"), QStringLiteral("Sim iPhone"));
        info.setValue(QStringLiteral("productType"), QStringLiteral("iPhone7,2"));
        info.setValue(QStringLiteral("productVersion"), QStringLiteral("8.4"));
        info.setValue(QStringLiteral("serial"), QStringLiteral("SIMIPHONE001"));
        info.setValue(QStringLiteral("countryCode"), QStringLiteral("310"));
        // sync() writes now, so status() reports a failed write here rather than losing it when
        // the object is destroyed.
        info.sync();
        if (info.status() != QSettings::NoError)
            throw std::runtime_error("cannot write device.ini");
    }
    writeMessages(deviceFolder);
    writeCalls(deviceFolder);
    writeAddressBook(deviceFolder);
    simiphonemedia::write(deviceFolder);
    simiphonerecords::write(deviceFolder);
}

}  // namespace simiphonesample
