/*
 * Checks the playlist and voice-recording readers against small hand-made databases. The playlist
 * test packs track ids into blobs and compares every loaded playlist as one id:name=members
 * string. The recording tests cover ordering, date and duration conversion, path rewriting, and a
 * missing or empty file.
 */
#include "ios/db/IOSPlaylistDb.h"
#include "ios/db/IOSRecordingDb.h"

#include "DeviceDbFixture.h"
#include "TestHelpers.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using devicedbfixture::makeDb;

// Packs each id as eight little-endian bytes and returns them as an SQL hex literal, e.g. {5}
// gives x'0500000000000000'.
QString blobOf(std::initializer_list<qint64> ids) {
    QByteArray b;
    for (qint64 id : ids) {
        char le[8];
        qToLittleEndian(id, le);
        b.append(le, 8);
    }
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(b.toHex()));
}

TEST(IOSPlaylistDb, MembersFromTheTrackBlob) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MediaLibrary.sqlitedb"));
    makeDb(path, QStringLiteral(
                     "CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT);"
                     "CREATE TABLE container (container_pid INTEGER PRIMARY KEY, name TEXT, is_hidden INTEGER);"
                     "CREATE TABLE container_items (container_pid INTEGER, item_pid_data BLOB);"
                     "INSERT INTO item_extra VALUES (5, 'Five'), (9, 'Nine'), (-3, 'Minus');"
                     "INSERT INTO container VALUES (1, 'Mix', 0), (2, 'Odd', 0), (3, 'Empty', 0), (4, 'Hidden', 1), "
                     "(5, 'Twice', 0), (6, 'None', 0), (7, 'Lone', 0);"
                     "INSERT INTO container_items VALUES (1, %1), (2, x'000000000000000000000000'), (3, x''), "
                     "(4, %2), (5, %2), (5, %3), (7, %4);")
                     .arg(blobOf({5, 9, 5, 77, -3}), blobOf({5}), blobOf({9}), blobOf({1234})));
    // Ids resolve against item_extra in blob order. Duplicates repeat, a negative id resolves like
    // any other, and an id with no title (77, 1234) is dropped. A twelve-byte blob and an empty
    // blob give no members, and the hidden container is left out. Container 6, with no items row,
    // does not appear, while each items row of container 5 yields its own entry.
    IOSPlaylistDb db(path);
    const QList<_Playlist> lists = db.load();
    QStringList seen;
    for (const _Playlist& p : lists)
        seen << QStringLiteral("%1:%2=%3").arg(p.id).arg(p.name, p.members.join(QLatin1Char(',')));
    EXPECT_EQ(seen, QStringList({"1:Mix=Five,Nine,Five,Minus", "2:Odd=", "3:Empty=", "5:Twice=Five", "5:Twice=Nine",
                                 "7:Lone="}));
}

TEST(IOSRecordingDb, NewestFirstWithMediaPaths) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Recordings.db"));
    makeDb(path, QStringLiteral("CREATE TABLE ZRECORDING (Z_PK INTEGER PRIMARY KEY, ZDATE TIMESTAMP, ZDURATION FLOAT, "
                                "ZPATH VARCHAR);"
                                "INSERT INTO ZRECORDING VALUES (1, 0, 12.7, '/var/mobile/Media/Recordings/a.m4a'), "
                                "(2, 100.9, 3, '/private/var/mobile/Media/b.m4a');"));
    IOSRecordingDb db(path);
    EXPECT_EQ(db.count(), 2);
    const QList<_Recording> r = db.load();
    ASSERT_EQ(r.size(), 2);
    // ZDATE counts seconds from a base the test writes as 978307200 Unix seconds. 100.9 gives base
    // + 100, so the fraction is dropped, and the later recording comes first.
    EXPECT_EQ(r[0].date.toSecsSinceEpoch(), 978307200 + 100);
    EXPECT_EQ(r[0].path, QStringLiteral("/private/var/mobile/Media/b.m4a"));
    EXPECT_EQ(r[1].date.toSecsSinceEpoch(), 978307200);
    // 12.7 seconds is truncated to 12.
    EXPECT_EQ(r[1].duration, 12);
    EXPECT_EQ(r[1].path, QStringLiteral("/Recordings/a.m4a"));

    struct Case { const char* in; const char* out; };
    // mediaPath strips /var/mobile/Media only as a whole leading path component. The bare prefix
    // gives an empty string, while MediaX, or the prefix further into the path, stays unchanged.
    for (const Case& c : {Case{"/var/mobile/Media/Recordings/x.m4a", "/Recordings/x.m4a"},
                          Case{"/var/mobile/Media", ""}, Case{"/var/mobile/MediaX/y", "/var/mobile/MediaX/y"},
                          Case{"/a/var/mobile/Media/z", "/a/var/mobile/Media/z"}})
        EXPECT_EQ(IOSRecordingDb::mediaPath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(IOSRecordingDb, EmptyAndMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Recordings.db"));
    // The reader is built on a path with no file behind it, and load must throw.
    IOSRecordingDb missing(path);
    EXPECT_THROW(missing.load(), std::exception);
    EXPECT_FALSE(QFileInfo::exists(path));  // never created
    // A table with its columns but no rows.
    makeDb(path, QStringLiteral("CREATE TABLE ZRECORDING (ZDATE, ZDURATION, ZPATH);"));
    IOSRecordingDb db(path);
    EXPECT_TRUE(db.load().isEmpty());
    EXPECT_EQ(db.count(), 0);
}

}  // namespace
