/*
 * Generates the sample phone's media fixtures. Writer stores each file under the fixture's "files"
 * folder at its phone path and, for media, appends the matching item line, so the paths and sizes
 * in the lists match the written files. write builds three pictures, one video with its thumbnail
 * frame, music and ringtone tones, and two plain documents, then writes each list with a leading
 * "#" line naming its fields. Names, paths and albums go into the lines Base64-encoded, and dates
 * are seconds counted from kBase.
 */
#include "SimPhoneMedia.h"

#include "samplefiles.h"

#include <QFile>

#include <stdexcept>

namespace simphonemedia {

namespace {

// Seconds since 1970 of the sample's media: early 2013, beside its messages.
constexpr qint64 kBase = 1357050000;

// UTF-8 then Base64, the encoding of every text field in the item lines.
QByteArray b64(const QString& text) { return text.toUtf8().toBase64(); }

class Writer {
public:
    explicit Writer(const QDir& fixtures) : fixtures_(fixtures) {}

    // Stores a file at a phone path; returns its size.
    qint64 put(const QString& phonePath, const QByteArray& bytes) {
        // The phone path is appended directly after "files", so it needs a leading "/":
        // "/sdcard/x" is stored as "files/sdcard/x".
        samplefiles::writeFile(fixtures_.filePath(QStringLiteral("files") + phonePath), bytes);
        return bytes.size();
    }
    // A picture or video line: id, name, date, thumbnail, path, album, album id.
    void photo(QByteArray& lines, const char* prefix, int id, const QString& path, qint64 date, const QString& album,
               int albumId, const QByteArray& bytes) {
        // The same path fills both the thumbnail and the path field. The name is the last segment,
        // e.g. "IMG_20130101_101500.jpg".
        put(path, bytes);
        const QString name = path.section(QLatin1Char('/'), -1);
        lines += prefix + QByteArray::number(id) + ',' + b64(name) + ',' + QByteArray::number(date) + ',' + b64(path) +
                 ',' + b64(path) + ',' + b64(album) + ',' + QByteArray::number(albumId) + '\n';
    }
    // A music or ringtone line: id, title, date, path, size, seconds.
    void track(QByteArray& lines, int id, const QString& title, const QString& path, int seconds, int hertz) {
        // The tone lasts seconds*1000 ms, with hertz passed through. The line's date is kBase plus
        // the id (kBase + 51 for id 51), and its size is that of the written file.
        const qint64 size = put(path, samplefiles::tone(seconds * 1000, hertz));
        lines += "$music:" + QByteArray::number(id) + ',' + b64(title) + ',' + QByteArray::number(kBase + id) + ',' +
                 b64(path) + ',' + QByteArray::number(size) + ',' + QByteArray::number(seconds) + '\n';
    }
    // Writes the list at the fixture root, headed by one "#" comment line.
    void list(const char* name, const QByteArray& comment, const QByteArray& lines) {
        samplefiles::writeFile(fixtures_.filePath(QLatin1String(name)), "# " + comment + '\n' + lines);
    }

private:
    QDir fixtures_;
};

}  // namespace

void write(const QDir& fixtureDir) {
    Writer w(fixtureDir);
    const QString camera = QStringLiteral("/sdcard/DCIM/Camera/");
    const QByteArray photoFields = "id,Base64 name,seconds,Base64 thumbnail path,Base64 path,Base64 album,album id";
    QByteArray images;
    // Pictures 31 and 32 and video 41 share album id 7, so the Camera album holds three items,
    // while the screenshot is alone in album 9.
    w.photo(images, "$img:", 31, camera + QStringLiteral("IMG_20130101_101500.jpg"), kBase, QStringLiteral("Camera"), 7,
            samplefiles::picture(320, 240, QColor(0x6a, 0xb0, 0xe0), QColor(0xf4, 0xf4, 0xf4)));
    w.photo(images, "$img:", 32, camera + QStringLiteral("IMG_20130102_143000.jpg"), kBase + 90000,
            QStringLiteral("Camera"), 7, samplefiles::picture(320, 240, QColor(0xe0, 0x70, 0x40), QColor(0x2f, 0x6b, 0x2f)));
    w.photo(images, "$img:", 33, QStringLiteral("/sdcard/Pictures/Screenshots/Screenshot_20130103.jpg"),
            kBase + 180000, QStringLiteral("Screenshots"), 9,
            samplefiles::picture(240, 320, QColor(0x30, 0x30, 0x40), QColor(0x80, 0x80, 0x90)));
    w.list("images.txt", "$img: " + photoFields, images);
    QByteArray videos;
    w.photo(videos, "$video:", 41, camera + QStringLiteral("VID_20130102_150000.avi"), kBase + 95000,
            QStringLiteral("Camera"), 7, samplefiles::video(160, 120, 8));
    // The frame is stored under "thumbnails" at the video's own phone path, which serveThumbnails
    // checks before the file itself.
    samplefiles::writeFile(fixtureDir.filePath(QStringLiteral("thumbnails") + camera + "VID_20130102_150000.avi"),
                           samplefiles::picture(80, 60, QColor(0x2a, 0x7a, 0xb8), QColor(0x3c, 0x8d, 0x3f)));
    w.list("videos.txt", "$video: " + photoFields, videos);

    QByteArray music;
    w.track(music, 51, QStringLiteral("Highway"), QStringLiteral("/sdcard/Music/Highway.wav"), 3, 440);
    w.track(music, 52, QStringLiteral("Night Drive"), QStringLiteral("/sdcard/Music/Night Drive.wav"), 2, 349);
    w.list("music.txt", "$music: id,Base64 title,seconds,Base64 path,size,duration in seconds", music);
    QByteArray ringtones;
    // Ringtones also use "$music:" lines, which is the item command media restore uses for that
    // service.
    w.track(ringtones, 61, QStringLiteral("Ping"), QStringLiteral("/sdcard/Ringtones/Ping.wav"), 1, 988);
    w.list("ringtones.txt", "$music: id,Base64 title,seconds,Base64 path,size,duration in seconds", ringtones);

    // Plain files exist only in storage, with no list line, for the "files" and "download"
    // services.
    w.put(QStringLiteral("/sdcard/Documents/shopping.txt"), "milk\nbread\napples\n");
    w.put(QStringLiteral("/sdcard/Download/timetable.txt"), "Bus 31: 07:12, 07:42, 08:12\n");
}

}  // namespace simphonemedia
