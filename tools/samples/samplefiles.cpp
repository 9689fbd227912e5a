/*
 * Builds small sample media files in memory and writes them to disk. picture and video both draw
 * with landscape and encode through jpeg. video and tone build RIFF containers from the
 * little-endian put16/put32 writers and chunk; silentAmr needs no container. writeFile and
 * writeDatabase create the parent folder first and replace any file already at the path.
 */
#include "samplefiles.h"

#include "platform/sqlite/Sqlite3DB.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace samplefiles {

namespace {

// Ground fills the lower third, from row height*2/3. The sun is a circle height/4 across at y
// height/8, with its left edge at (width - sun) * sunAt, so sunAt 0 puts it at the left and 1 puts
// it flush right. For 320x240 and sunAt 0.8 the ground starts at row 160 and the sun is 60 across
// at x 208.
QImage landscape(int width, int height, const QColor& sky, const QColor& ground, double sunAt) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(sky);
    QPainter p(&image);
    p.fillRect(0, height * 2 / 3, width, height - height * 2 / 3, ground);
    p.setBrush(QColor(0xff, 0xd2, 0x3f));
    const int sun = height / 4;
    p.drawEllipse(int((width - sun) * sunAt), height / 8, sun, sun);
    p.end();
    return image;
}

QByteArray jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality is 85; a failed encode throws instead of returning an empty array.
    if (!image.save(&buffer, "JPEG", 85))
        throw std::runtime_error("cannot encode a sample picture");
    return bytes;
}

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A RIFF chunk: its code, its length and its data, padded to an even length.
QByteArray chunk(const char* code, const QByteArray& data) {
    // For 5 bytes of data this gives the code, length 5, the data and one pad byte, 14 bytes in
    // all. The stored length never counts the pad.
    QByteArray out(code, 4);
    put32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

QByteArray list(const char* type, const QByteArray& data) { return chunk("LIST", QByteArray(type, 4) + data); }

}  // namespace

QByteArray picture(int width, int height, const QColor& sky, const QColor& ground) {
    return jpeg(landscape(width, height, sky, ground, 0.8));
}

QByteArray video(int width, int height, int frames) {
    constexpr int kFps = 4;
    QByteArray movi, index;
    quint32 largest = 0;
    for (int f = 0; f < frames; ++f) {
        // The sun steps from left to right across the frames: 3 frames give sunAt 0, 0.5 and 1,
        // and a single frame sits at 0.5.
        const QByteArray frame = jpeg(landscape(width, height, QColor(0x2a, 0x7a, 0xb8), QColor(0x3c, 0x8d, 0x3f),
                                                frames > 1 ? double(f) / (frames - 1) : 0.5));
        largest = std::max(largest, quint32(frame.size()));
        index += "00dc";
        put32(index, 0x10);  // a key frame
        // The offset is taken before the frame is appended, so the first frame's offset is 4, just
        // past the "movi" type code that opens the list data.
        put32(index, quint32(4 + movi.size()));  // from the "movi" code
        put32(index, quint32(frame.size()));
        movi += chunk("00dc", frame);
    }
    QByteArray avih;
    // This is the AVI main header in order: 250000 microseconds per frame at 4 fps, a byte-rate
    // bound of the largest frame times 4, padding 0, the index flag, the frame count, no initial
    // frames, one stream, a buffer size of the largest frame, then width, height and four reserved
    // words.
    for (quint32 v : {quint32(1000000 / kFps), largest * kFps, 0u, 0x10u /* has an index */, quint32(frames), 0u, 1u,
                      largest, quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        put32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    for (quint32 v : {0u, 0u, 0u, 1u, quint32(kFps), 0u, quint32(frames), largest, 0xFFFFFFFFu, 0u})
        put32(strh, v);  // flags, priority and language, initial frames, scale, rate, start, length, ...
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)})
        put16(strh, v);
    QByteArray strf;
    // The stream format is a 40-byte bitmap header with 1 plane, 24 bits, MJPG compression and an
    // image size of width*height*3, which is 230400 for 320x240.
    put32(strf, 40);
    put32(strf, quint32(width));
    put32(strf, quint32(height));
    put16(strf, 1);
    put16(strf, 24);
    strf += "MJPG";
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u})
        put32(strf, v);
    const QByteArray body = QByteArray("AVI ") +
                            list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                            list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

QByteArray tone(int milliseconds, int hertz) {
    constexpr int kRate = 8000;
    QByteArray samples;
    // At 8000 samples a second, 500 ms gives 4000 16-bit samples; amplitude 8000 keeps the sine
    // well inside the 16-bit range.
    const int count = kRate * milliseconds / 1000;
    for (int i = 0; i < count; ++i)
        put16(samples, quint16(qint16(8000 * std::sin(2 * M_PI * hertz * i / kRate))));
    QByteArray format;
    put16(format, 1);  // PCM
    put16(format, 1);  // mono
    put32(format, kRate);
    // Byte rate 16000 and block align 2 follow from one 16-bit channel at 8000 Hz.
    put32(format, kRate * 2);
    put16(format, 2);
    put16(format, 16);
    return chunk("RIFF", QByteArray("WAVE") + chunk("fmt ", format) + chunk("data", samples));
}

QByteArray silentAmr(int milliseconds) {
    // One "no data" frame header byte per 20 ms.
    return QByteArray("#!AMR\n") + QByteArray(milliseconds / 20, char(0x7C));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void writeDatabase(const QString& path, const QString& script) {
    QDir().mkpath(QFileInfo(path).path());
    // The old file is removed so the script always runs on an empty database. Blank pieces, such
    // as the one after a final ";", are skipped.
    QFile::remove(path);
    Sqlite3DB db;
    db.openThrow(path, Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    for (const QString& statement : script.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            db.executeThrow(statement);
}

}  // namespace samplefiles
