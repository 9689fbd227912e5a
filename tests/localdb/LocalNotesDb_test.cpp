#include "localdb/LocalNotesDb.h"

#include "TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

_Note note(const char* title, const char* content, const QDateTime& modified) {
    _Note n(QStringLiteral("dev"), QStringLiteral("src"));
    n.title = QString::fromUtf8(title);
    n.content = QString::fromUtf8(content);
    n.created = modified.addDays(-1);
    n.modified = modified;
    n.summary = QStringLiteral("sum");
    return n;
}

const QDateTime kT = QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), Qt::UTC);

class LocalNotesDbTest : public ::testing::Test {
protected:
    LocalNotesDbTest() : db(dir.filePath(QStringLiteral("notes.db"))) {}
    QTemporaryDir dir;
    LocalNotesDb db;
};

TEST_F(LocalNotesDbTest, OneRowPerKeyLastSaveWins) {
    db.saveNote(note("Shopping", "milk", kT));
    _Note later = note("Shopping", "milk", kT.addDays(3));
    later.summary = QStringLiteral("new summary");
    later.srcId = QStringLiteral("src2");
    db.saveNote(later);
    db.saveNote(note("ab", "c", kT));
    db.saveNote(note("a", "bc", kT.addDays(-9)));  // same key as ab + c
    EXPECT_EQ(db.count(), 2);
    const QList<_Note> notes = db.load();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].title, QStringLiteral("Shopping"));
    EXPECT_EQ(notes[0].modified, kT.addDays(3));
    EXPECT_EQ(notes[0].created, kT.addDays(2));
    EXPECT_EQ(notes[0].summary, QStringLiteral("new summary"));
    EXPECT_EQ(notes[0].srcId, QStringLiteral("src2"));
    EXPECT_EQ(notes[0].devId, QStringLiteral("dev"));
    EXPECT_EQ(notes[1].title, QStringLiteral("a"));
}

TEST_F(LocalNotesDbTest, FindByKey) {
    const _Note stored = note("T", "C", kT);
    db.saveNote(stored);
    _Note found;
    EXPECT_TRUE(db.findNote(stored.hash(), found));
    EXPECT_EQ(found.content, QStringLiteral("C"));
    _Note untouched(QStringLiteral("keep"));
    EXPECT_FALSE(db.findNote(note("x", "y", kT).hash(), untouched));
    EXPECT_EQ(untouched.devId, QStringLiteral("keep"));
    db.deleteNote(stored);
    EXPECT_EQ(db.count(), 0);
}

TEST_F(LocalNotesDbTest, DatesBeyond32BitsAndNone) {
    db.saveNote(note("old", "1", QDateTime(QDate(1930, 5, 5), QTime(5, 5), Qt::UTC)));
    db.saveNote(note("far", "2", QDateTime(QDate(2200, 5, 5), QTime(5, 5), Qt::UTC)));
    _Note none = note("none", "3", kT);
    none.created = QDateTime();
    none.modified = QDateTime();
    db.saveNote(none);
    const QList<_Note> notes = db.load();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].modified.date().year(), 2200);
    EXPECT_EQ(notes[1].modified.date().year(), 1930);
    EXPECT_FALSE(notes[2].modified.isValid());
    EXPECT_FALSE(notes[2].created.isValid());
}

TEST_F(LocalNotesDbTest, MissingFileCountsZeroAndIsCreated) {
    EXPECT_EQ(db.count(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("notes.db"))));
    db.saveNote(note("x", "y", kT));
    db.deleteDatabase();
    EXPECT_TRUE(db.load().isEmpty());
}

}  // namespace
