// The card picture of a vCard attachment: what it shows, its geometry and
// colours, and its cache.
#include "export/VCardImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class VCardImage : public ::testing::Test {
protected:
    // Writes raw bytes under the test's own temporary folder and returns the full path.
    QString write(const QString& name, const QByteArray& body) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        return path;
    }
    // Wraps property lines in a version 3.0 frame; each line must carry its own trailing CRLF.
    QString card(const QString& name, const QByteArray& lines) {
        return write(name, "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n");
    }
    // The picture's bytes of a card made of lines.
    QByteArray picture(const QByteArray& lines) {
        // Each call uses a fresh file name from the counter n, because renderVCardImage caches by
        // path and would otherwise return the first picture for every card. An unreadable result
        // gives empty bytes.
        const QString path = renderVCardImage(card(QStringLiteral("c%1.vcf").arg(++n), lines));
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Compares each colour channel within a tolerance, because the picture is JPEG and lossy
    // encoding shifts colours slightly.
    static bool near(QRgb a, QColor b, int tolerance = 12) {
        return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
               std::abs(qBlue(a) - b.blue()) <= tolerance;
    }

    QTemporaryDir dir;
    int n = 0;
};

TEST_F(VCardImage, SizeBorderBackgroundAndPhoto) {
    QImage red(30, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString path = renderVCardImage(card(QStringLiteral("full.vcf"),
                                               "FN:Ann Lee\r\nTITLE:Engineer\r\nORG:Acme;Labs\r\nTEL:+1 555 0101\r\n"
                                               "TEL:+1 555 0102\r\nEMAIL:ann@example.invalid\r\nADR:;;1 Elm St;Town;;;\r\n"
                                               "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n"));
    const QImage image(path, "JPEG");
    ASSERT_FALSE(image.isNull());
    // Setting QV_GRAB_DIR saves a four-times enlarged PNG copy to look at by eye; no assertion
    // depends on it.
    if (!qEnvironmentVariableIsEmpty("QV_GRAB_DIR"))
        image.scaled(800, 360).save(QDir(qEnvironmentVariable("QV_GRAB_DIR")).filePath("vcard-card.png"));
    EXPECT_EQ(image.size(), QSize(200, 90));
    // The edge and corner points must show the border grey. The next loop checks inner points,
    // away from the photo and the text, for the pale background.
    for (const QPoint& p : {QPoint(199, 0), QPoint(199, 89), QPoint(100, 0), QPoint(100, 89), QPoint(0, 45), QPoint(199, 45)})
        EXPECT_TRUE(near(image.pixel(p), QColor(185, 185, 187))) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(2, 60), QPoint(30, 80), QPoint(195, 20)})
        EXPECT_TRUE(near(image.pixel(p), QColor(219, 226, 237))) << p.x() << "," << p.y();
    // The photo is scaled into the 47-pixel box at (5, 5).
    EXPECT_TRUE(near(image.pixel(20, 20), Qt::red, 40));
    // Text in the column: dark pixels on the name's line.
    int dark = 0;
    // Counts pixels darker than gray 100 in the text column right of the photo box, rows 5 to 17,
    // where the name line sits. More than 20 such pixels means text was drawn.
    for (int x = 53; x < 190; ++x)
        for (int y = 5; y < 18; ++y)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

TEST_F(VCardImage, WhatTheCardShows) {
    struct Case {
        const char* what;
        QByteArray a;
        QByteArray b;
        bool same;
    };
    const QByteArray base = "FN:Ann Lee\r\n";
    // Each case renders two cards and compares the picture bytes, so same means the difference
    // between them does not show. Five or six phones look like four, while the fourth phone shows.
    // An empty TITLE and the N, NOTE and URL lines change nothing, and the later FN wins. An
    // eight-digit BDAY looks like an unparseable one, while a dashed date differs. A URI photo
    // draws the default picture, and an address changes the picture.
    const QList<Case> cases = {
        {"only four phone numbers", base + "TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\n",
         base + "TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\nTEL:5\r\nTEL:6\r\n", true},
        {"the fourth number shows", base + "TEL:1\r\nTEL:2\r\nTEL:3\r\n", base + "TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\n", false},
        {"organisation alone, blank trimmed", base + "ORG:Acme\r\n", base + "TITLE:\r\nORG:Acme\r\n", true},
        {"ignored properties", base, base + "N:Lee;Ann\r\nNOTE:hello\r\nURL:http://x.invalid\r\n", true},
        {"later FN wins", "FN:Bob\r\n" + base, base, true},
        {"eight-digit birthday: label only", base + "BDAY:19800102\r\n", base + "BDAY:not a date\r\n", true},
        {"dashed birthday shows a date", base + "BDAY:1980-01-02\r\n", base + "BDAY:19800102\r\n", false},
        {"an undecodable photo is the default picture", base + "PHOTO;VALUE=uri:http://x.invalid/a.jpg\r\n", base, true},
        {"the address shows", base + "ADR:;;1 Elm St;Town;;;\r\n", base, false},
    };
    for (const Case& c : cases) {
        const QByteArray a = picture(c.a);
        const QByteArray b = picture(c.b);
        ASSERT_FALSE(a.isEmpty()) << c.what;
        EXPECT_EQ(a == b, c.same) << c.what;
    }
    // Only the first card of a file.
    const QString two = write(QStringLiteral("two.vcf"), "BEGIN:VCARD\r\nFN:Ann Lee\r\nEND:VCARD\r\n"
                                                         "BEGIN:VCARD\r\nFN:Bob\r\nTEL:1\r\nEND:VCARD\r\n");
    // The second card's name and phone are ignored, so the bytes equal those of a card holding
    // only Ann's name. These frames have no VERSION line, and the reader still accepts them.
    QFile f(renderVCardImage(two));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), picture(base));
}

TEST_F(VCardImage, CachedByPathAndEmptyWithoutACard) {
    const QString path = card(QStringLiteral("cached.vcf"), "FN:Ann\r\n");
    const QString picturePath = renderVCardImage(path);
    ASSERT_TRUE(QFile::exists(picturePath));
    // The picture is written as a JPEG file.
    EXPECT_TRUE(picturePath.endsWith(QLatin1String(".jpg")));
    // Not in the shared temporary folder.
    EXPECT_FALSE(picturePath.startsWith(QDir::tempPath() + QLatin1Char('/')) &&
                 QFileInfo(picturePath).path() == QDir::tempPath());
    // Deleting the source card shows the cache at work: the same path still returns the same
    // picture, which stays on disk.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(renderVCardImage(path), picturePath);
    EXPECT_TRUE(QFile::exists(picturePath));

    // A missing file, an empty one and one without BEGIN:VCARD all give an empty path instead of a
    // picture.
    EXPECT_EQ(renderVCardImage(QDir(dir.path()).filePath(QStringLiteral("missing.vcf"))), QString());
    EXPECT_EQ(renderVCardImage(write(QStringLiteral("empty.vcf"), "")), QString());
    EXPECT_EQ(renderVCardImage(write(QStringLiteral("junk.vcf"), "FN:no card here\r\n")), QString());
}

}  // namespace
