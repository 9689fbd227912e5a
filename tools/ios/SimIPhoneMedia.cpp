/*
 * Fills a simulated device folder with sample content for the readers: photos with Photos.sqlite,
 * music tracks with MediaLibrary.sqlitedb and a ringtone list, voice memos with Recordings.db, one
 * voicemail below HomeDomain, and an app container. Each table's paths, sizes and durations are
 * set to match the files written beside it, and all times are offsets from kBase. The app is also
 * registered in device.ini's apps group, where SimIPhone finds its apps and their containers.
 * write() runs the steps in a fixed order and throws std::runtime_error when device.ini cannot be
 * written.
 */
#include "SimIPhoneMedia.h"

#include "SimIPhone.h"

#include "core/MsgMessage.h"
#include "ios/device/CFType.h"
#include "samplefiles.h"

#include <QSettings>

#include <stdexcept>

namespace simiphonemedia {

namespace {

// Seconds since 2001 of the sample's media: early 2013, beside its messages.
constexpr qint64 kBase = 378710000;
// Names the container folder AppDomain-<id> and the preferences plist, and is the key registered
// in the apps group.
constexpr char kAppId[] = "com.quillobarte.journal";

// The photo library's Core Data tables, as far as the readers go: entity 2
// (Album) joins entity 3 (GenericAsset) through Z_2ASSETS.
const char kPhotosSchema[] =
    "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
    "INSERT INTO Z_PRIMARYKEY VALUES (1, 'GenericAlbum', 0, 2), (2, 'Album', 1, 2), (3, 'GenericAsset', 0, 4);"
    "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, "
    "ZPENDINGITEMSCOUNT INTEGER, ZUUID VARCHAR, ZTITLE VARCHAR);"
    "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, "
    "ZWIDTH INTEGER, ZHEIGHT INTEGER, ZDATECREATED TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZDIRECTORY VARCHAR, "
    "ZFILENAME VARCHAR, ZUUID VARCHAR);"
    "CREATE TABLE Z_2ASSETS (Z_2ALBUMS INTEGER, Z_3ASSETS INTEGER, Z_FOK_3ASSETS INTEGER, "
    "PRIMARY KEY (Z_2ALBUMS, Z_3ASSETS));"
    "INSERT INTO ZGENERICALBUM VALUES (1, 2, 1, 1000, 0, 'A1F0C1D2-0000-4000-8000-000000000001', NULL), "
    "(2, 2, 1, 2, 0, 'A1F0C1D2-0000-4000-8000-000000000002', 'Holiday');"
    "INSERT INTO ZGENERICASSET VALUES "
    "(1, 3, 1, 0, 320, 240, %1, %1, 'DCIM/100APPLE', 'IMG_0001.JPG', 'B2E1D2C3-0000-4000-8000-000000000001'), "
    "(2, 3, 1, 0, 320, 240, %2, %2, 'DCIM/100APPLE', 'IMG_0002.JPG', 'B2E1D2C3-0000-4000-8000-000000000002'), "
    "(3, 3, 1, 0, 240, 320, %3, %3, 'DCIM/100APPLE', 'IMG_0003.JPG', 'B2E1D2C3-0000-4000-8000-000000000003'), "
    "(4, 3, 1, 1, 160, 120, %4, %4, 'DCIM/100APPLE', 'IMG_0004.AVI', 'B2E1D2C3-0000-4000-8000-000000000004');"
    "INSERT INTO Z_2ASSETS VALUES (1, 1, 1), (1, 2, 2), (1, 3, 3), (1, 4, 4), (2, 2, 1), (2, 4, 2);";

// The music library's tables as far as the readers go. A playlist's
// members are its tracks' ids as 64-bit little-endian integers.
const char kMediaLibrarySchema[] =
    "CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE item (item_pid INTEGER PRIMARY KEY, media_type INTEGER NOT NULL DEFAULT 0, "
    "base_location_id INTEGER NOT NULL DEFAULT 0, date_added INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT NOT NULL DEFAULT '', "
    "file_size INTEGER NOT NULL DEFAULT 0, total_time_ms REAL NOT NULL DEFAULT 0, location TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE container (container_pid INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', "
    "is_hidden INTEGER NOT NULL DEFAULT 0, date_created INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE container_items (container_pid INTEGER PRIMARY KEY, item_pid_data BLOB);"
    "INSERT INTO base_location VALUES (3840, 'iTunes_Control/Music/F00'), (3841, 'iTunes_Control/Music/F01');"
    "INSERT INTO item VALUES (1001, 8, 3840, %1), (1002, 8, 3841, %1), (1003, 8, 3841, %1);"
    "INSERT INTO item_extra VALUES (1001, 'Morning Light', %2, 2000, 'QVAA.wav'), "
    "(1002, 'Harbour Walk', %3, 3000, 'QVBB.wav'), (1003, 'Slow Rain', %4, 4000, 'QVCC.wav');"
    "INSERT INTO container VALUES (1, 'Road Trip', 0, %1), (2, 'Library', 1, %1);"
    "INSERT INTO container_items VALUES (1, x'e903000000000000eb03000000000000'), "
    "(2, x'e903000000000000ea03000000000000eb03000000000000');";

// %1 and %2 are the two recordings' dates in seconds since 2001; durations 2.0 and 3.0 match the
// 2000 and 3000 given to tone for each file, and ZPATH names the files below /var/mobile/Media,
// which is the media folder. Only the first has a custom label.
const char kRecordingsSchema[] =
    "CREATE TABLE ZRECORDING (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZDATE TIMESTAMP, "
    "ZDURATION FLOAT, ZCUSTOMLABEL VARCHAR, ZPATH VARCHAR);"
    "INSERT INTO ZRECORDING VALUES (1, 1, 1, %1, 2.0, 'Shopping list', '/var/mobile/Media/Recordings/20130102 101500.wav'), "
    "(2, 1, 1, %2, 3.0, NULL, '/var/mobile/Media/Recordings/20130103 180000.wav');";

// One voicemail row: %1 is its date as converted by unixSeconds, ROWID 1 pairs it with the file
// 1.amr, and its duration of 2 matches the 2000 given to silentAmr.
const char kVoicemailSchema[] =
    "CREATE TABLE voicemail (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, remote_uid INTEGER, date INTEGER, "
    "token TEXT, sender TEXT, callback_num TEXT, duration INTEGER, expiration INTEGER, trashed_date INTEGER, "
    "flags INTEGER);"
    "INSERT INTO voicemail VALUES (1, 101, %1, 'Complete', '+15551234567', '+15551234567', 2, 0, 0, 3);";

// Shifts a seconds-since-2001 time by kMsgEpochOffset; the music and voicemail tables take their
// times this way, the photo and recording tables take them unshifted.
QString unixSeconds(qint64 appleSeconds) { return QString::number(appleSeconds + kMsgEpochOffset); }

void writePhotos(const QDir& media) {
    // All four assets sit in DCIM/100APPLE, as ZDIRECTORY records them.
    const QString dcim = media.filePath(QStringLiteral("DCIM/100APPLE/"));
    samplefiles::writeFile(dcim + QStringLiteral("IMG_0001.JPG"),
                           samplefiles::picture(320, 240, QColor(0x2a, 0x7a, 0xb8), QColor(0xe8, 0xd3, 0x9a)));
    samplefiles::writeFile(dcim + QStringLiteral("IMG_0002.JPG"),
                           samplefiles::picture(320, 240, QColor(0xf0, 0x8a, 0x4b), QColor(0x3c, 0x8d, 0x3f)));
    samplefiles::writeFile(dcim + QStringLiteral("IMG_0003.JPG"),
                           samplefiles::picture(240, 320, QColor(0x1b, 0x26, 0x4f), QColor(0xdd, 0xdd, 0xe8)));
    // The fourth asset is a video; it also gets a thumbnail below PhotoData/Thumbnails, in a
    // folder named after the video file.
    samplefiles::writeFile(dcim + QStringLiteral("IMG_0004.AVI"), samplefiles::video(160, 120, 8));
    samplefiles::writeFile(media.filePath(QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.AVI/5005.JPG")),
                           samplefiles::picture(80, 60, QColor(0x2a, 0x7a, 0xb8), QColor(0x3c, 0x8d, 0x3f)));
    // Each asset's creation and modification times are equal: 100, 5000, 9000 and 12000 seconds
    // after kBase, so asset 1 gets 378710100 and the assets are in date order. Album 1 holds all
    // four assets; the titled album 'Holiday' holds assets 2 and 4.
    samplefiles::writeDatabase(media.filePath(QStringLiteral("PhotoData/Photos.sqlite")),
                               QString::fromLatin1(kPhotosSchema)
                                   .arg(kBase + 100)
                                   .arg(kBase + 5000)
                                   .arg(kBase + 9000)
                                   .arg(kBase + 12000));
}

void writeMusic(const QDir& media) {
    // The lengths 2000, 3000 and 4000 match the total_time_ms values in item_extra.
    const QByteArray tracks[] = {samplefiles::tone(2000, 440), samplefiles::tone(3000, 523), samplefiles::tone(4000, 392)};
    samplefiles::writeFile(media.filePath(QStringLiteral("iTunes_Control/Music/F00/QVAA.wav")), tracks[0]);
    samplefiles::writeFile(media.filePath(QStringLiteral("iTunes_Control/Music/F01/QVBB.wav")), tracks[1]);
    samplefiles::writeFile(media.filePath(QStringLiteral("iTunes_Control/Music/F01/QVCC.wav")), tracks[2]);
    // %1 is the shared date in Unix seconds; %2 to %4 are the sizes of the three WAV files just
    // written, so file_size agrees with the files. Each item's folder comes from base_location:
    // 1001 lies in F00, 1002 and 1003 in F01, and the 'Library' container is marked hidden.
    samplefiles::writeDatabase(media.filePath(QStringLiteral("iTunes_Control/iTunes/MediaLibrary.sqlitedb")),
                               QString::fromLatin1(kMediaLibrarySchema)
                                   .arg(unixSeconds(kBase))
                                   .arg(tracks[0].size())
                                   .arg(tracks[1].size())
                                   .arg(tracks[2].size()));

    CFType ringtones = CFType::newDictionary();
    const struct {
        const char* file;
        const char* name;
        int ms;
        int hertz;
    } tones[] = {{"QVR1.m4r", "Chime", 1000, 880}, {"QVR2.m4r", "Old Bell", 1500, 660}};
    // Ringtone PIDs count up from 5001, and the GUID appends the PID to a fixed prefix, so the
    // first is "5A3C0E7D1F2B5001".
    int pid = 5001;
    for (const auto& t : tones) {
        const QByteArray bytes = samplefiles::tone(t.ms, t.hertz);
        samplefiles::writeFile(media.filePath(QStringLiteral("iTunes_Control/Ringtones/") + QLatin1String(t.file)), bytes);
        CFType entry = CFType::newDictionary();
        const int id = pid++;
        entry.set(QStringLiteral("Name"), CFType::fromString(QString::fromLatin1(t.name)))
            .set(QStringLiteral("GUID"), CFType::fromString(QStringLiteral("5A3C0E7D1F2B%1").arg(id)))
            .set(QStringLiteral("PID"), CFType::fromLongLong(id))
            .set(QStringLiteral("Total Time"), CFType::fromInt(t.ms))
            .set(QStringLiteral("Protected Content"), CFType::fromBool(false));
        // Entries are keyed by file name, and Total Time repeats the tone's length in
        // milliseconds.
        ringtones.set(QString::fromLatin1(t.file), entry);
    }
    CFType plist = CFType::newDictionary();
    plist.set(QStringLiteral("Ringtones"), ringtones);
    samplefiles::writeFile(media.filePath(QStringLiteral("iTunes_Control/iTunes/Ringtones.plist")),
                           plist.toPlistData(CFType::XmlFormat));
}

void writeRecordings(const QDir& media) {
    // These file names match the ZPATH values in kRecordingsSchema.
    samplefiles::writeFile(media.filePath(QStringLiteral("Recordings/20130102 101500.wav")), samplefiles::tone(2000, 330));
    samplefiles::writeFile(media.filePath(QStringLiteral("Recordings/20130103 180000.wav")), samplefiles::tone(3000, 294));
    // Recording dates are 2000 and 30000 seconds after kBase.
    samplefiles::writeDatabase(media.filePath(QStringLiteral("Recordings/Recordings.db")),
                               QString::fromLatin1(kRecordingsSchema).arg(kBase + 2000).arg(kBase + 30000));
}

void writeVoicemail(const QDir& device) {
    // Voicemail lives outside the media folder, in the device folder's HomeDomain.
    const QDir folder(device.filePath(QStringLiteral("HomeDomain/Library/Voicemail")));
    samplefiles::writeFile(folder.filePath(QStringLiteral("1.amr")), samplefiles::silentAmr(2000));
    samplefiles::writeDatabase(folder.filePath(QStringLiteral("voicemail.db")),
                               QString::fromLatin1(kVoicemailSchema).arg(unixSeconds(kBase + 7000)));
}

void writeApp(const QDir& device) {
    const QDir container(device.filePath(QStringLiteral("AppDomain-") + QLatin1String(kAppId)));
    samplefiles::writeFile(container.filePath(QStringLiteral("Documents/Today.txt")),
                           "Walked to the harbour. Rain in the afternoon.\n");
    CFType preferences = CFType::newDictionary();
    preferences.set(QStringLiteral("FontSize"), CFType::fromInt(14));
    samplefiles::writeFile(container.filePath(QStringLiteral("Library/Preferences/") + QLatin1String(kAppId) +
                                              QStringLiteral(".plist")),
                           preferences.toPlistData(CFType::XmlFormat));
    QSettings info(device.filePath(QStringLiteral("device.ini")), QSettings::IniFormat);
    // The key "apps/<id>" lands in the apps group, with "Journal" as the app's name.
    info.setValue(QLatin1String(SimIPhone::kAppsGroup) + QLatin1Char('/') + QLatin1String(kAppId), QStringLiteral("Journal"));
    // sync() writes the file now, so status() reports whether the write worked.
    info.sync();
    if (info.status() != QSettings::NoError)
        throw std::runtime_error("cannot write device.ini");
}

}  // namespace

// Media goes below deviceFolder's MediaDomain/Media; the voicemail and the app go directly below
// deviceFolder.
void write(const QDir& deviceFolder) {
    const QDir media(deviceFolder.filePath(QLatin1String(SimIPhone::kMediaFolder)));
    writePhotos(media);
    writeMusic(media);
    writeRecordings(media);
    writeVoicemail(deviceFolder);
    writeApp(deviceFolder);
}

}  // namespace simiphonemedia
