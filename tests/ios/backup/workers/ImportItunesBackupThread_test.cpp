/*
 * Imports a synthetic iTunes backup built by the fixture into a folder, then checks how many rows
 * of each kind land in the target's databases. Each case calls load first. load writes the backup
 * and then opens, unlocks and loads its manifest. import then optionally runs the message cache
 * worker, runs the import worker through workerrun and records the values of the progress bar.
 * Both workers read the shared manifest, so load must come before import.
 */
#include "ios/backup/workers/ImportItunesBackupThread.h"
#include "ios/backup/workers/ITunesCacheSMSThread.h"

#include "ItunesBackupFixture.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"
#include "ios/backup/BackupManifest.h"
#include "tests/ios/workers/WorkerRun.h"

#include <QFileInfo>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

// Holds six row totals, one per kind. The defaulted equality compares them field by field, and
// PrintTo lets gtest print them readably on a mismatch.
struct KindCounts {
    qint64 messages, contacts, events, calls, notes, bookmarks;
    bool operator==(const KindCounts&) const = default;
};
void PrintTo(const KindCounts& k, std::ostream* os) {
    *os << "{messages " << k.messages << ", contacts " << k.contacts << ", events " << k.events << ", calls " << k.calls
        << ", notes " << k.notes << ", bookmarks " << k.bookmarks << "}";
}

class Import : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString backupDir() const { return tmp.filePath(QStringLiteral("backup")); }
    QDir target() const { return QDir(tmp.filePath(QStringLiteral("target"))); }

    // Clears any earlier backup so that each pass of a loop starts from a fresh one. It reads the
    // plist, unlocks only when a password is given, and loads last.
    void load(const itunesbackup::Counts& n, const QString& password = QString()) {
        removeDirRecursively(backupDir());
        itunesbackup::write(backupDir(), n, password);
        manifest = std::make_unique<BackupManifest>(backupDir());
        manifest->readManifestPlist();
        if (!password.isEmpty())
            ASSERT_EQ(manifest->unlock(password), KeyBagUnlock::Unlocked);
        manifest->load();
    }
    workerrun::Outcome import(bool cacheMessages = true) {
        target().mkpath(QStringLiteral("."));
        // Without this cache run the import finds no messages, as the messagesNotCached case
        // expects zero of them.
        if (cacheMessages) {
            const workerrun::Outcome cached = workerrun::run(
                [&](ProgressForm* f) { return std::make_unique<ITunesCacheSMSThread>(manifest.get(), f); });
            EXPECT_TRUE(cached.succeeded);
        }
        // Cleared so that percents holds only the import's own bar values and none from the cache
        // run. The slot is connected inside the factory, before the worker is created.
        percents.clear();
        return workerrun::run([&](ProgressForm* f) {
            QObject::connect(f->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&](int v) { percents << v; });
            return std::make_unique<ImportItunesBackupThread>(manifest.get(), target(), f);
        });
    }
    // A missing database counts as zero rows, so a kind that was never imported compares as 0. The
    // value -1 means the count query gave no row. The table text is pasted after "from", so
    // "bookmarks where type = 0" counts only the four leaf bookmarks and not the Root and
    // Favourites folders of type 1.
    qint64 rows(const char* file, const char* table) const {
        const QString path = target().absoluteFilePath(QString::fromLatin1(file));
        if (!QFileInfo::exists(path))
            return 0;
        Sqlite3DB db;
        db.openThrow(path, Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = db.queryThrow(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return c.moveNext() ? c.getInt64(0) : -1;
    }
    KindCounts counts() const {
        return {rows("file-relay/var/mobile/Library/SMS/sms.db", "message"), rows("contacts.db", "contact"),
                rows("calendars.db", "events"), rows("calls.db", "call"), rows("notes.db", "notes"),
                rows("bookmarks.db", "bookmarks where type = 0")};
    }

    QTemporaryDir tmp;
    std::unique_ptr<BackupManifest> manifest;
    QList<int> percents;
};

TEST_F(Import, EveryKindOncePlainAndEncrypted) {
    for (const QString& password : {QString(), QStringLiteral("secret")}) {
        SCOPED_TRACE(password.toStdString());
        removeDirRecursively(target().absolutePath());
        itunesbackup::Counts n;
        n.oldCallDb = n.images = true;  // seven files to copy
        load(n, password);
        const workerrun::Outcome r = import();
        ASSERT_TRUE(r.succeeded) << r.boxes.join(" | ").toStdString();
        // Seven steps give k*100/7 truncated: 1 gives 14, 3 gives 42 and 7 gives 100.
        EXPECT_EQ(percents.mid(0, 7), (QList<int>{14, 28, 42, 57, 71, 85, 100}));
        EXPECT_TRUE(r.texts.contains("Files: 7/7"));
        // Calls come from the call store when both databases are there; contacts
        // without a name stay apart; the bookmark counter shows once, complete.
        EXPECT_EQ(counts(), (KindCounts{6, 5, 2, 3, 2, 4}));
        // The import removes its cache folder once it is done.
        EXPECT_FALSE(QFileInfo::exists(ImportItunesBackupThread::cacheFolderOf(*manifest).absolutePath()));

        // A second import adds nothing.
        ASSERT_TRUE(import().succeeded);
        EXPECT_EQ(counts(), (KindCounts{6, 5, 2, 3, 2, 4}));
    }
}

// store and old choose which call databases exist. Either one yields the same three calls, and
// with neither the count is 0.
TEST_F(Import, CallsFromEitherGenerationAndMessagesOnlyWhenCached) {
    const struct {
        const char* name;
        bool store, old, cacheMessages;
        KindCounts expected;
    } cases[] = {
        {"storeOnly", true, false, true, {6, 5, 2, 3, 2, 4}},
        {"oldOnly", false, true, true, {6, 5, 2, 3, 2, 4}},
        {"noCalls", false, false, true, {6, 5, 2, 0, 2, 4}},
        {"messagesNotCached", true, false, false, {0, 5, 2, 3, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeDirRecursively(target().absolutePath());
        itunesbackup::Counts n;
        n.callStore = c.store;
        n.oldCallDb = c.old;
        load(n);
        ASSERT_TRUE(import(c.cacheMessages).succeeded);
        EXPECT_EQ(counts(), c.expected);
    }
}

TEST_F(Import, AFailureKeepsTheKindsBeforeIt) {
    load({});
    // The notes database of the backup is damaged (its size as the index says).
    const QString notes = backupDir() + "/" + manifest->notesNode()->record.hashedName();
    // Fills the file with as many 'x' bytes as it already had, so its size still matches while its
    // content is no database.
    testutil::writeFile(notes, QByteArray(QFileInfo(notes).size(), 'x'));
    const workerrun::Outcome r = import();
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.boxes.size(), 1);
    // The import stops at notes. Kinds imported before it keep their rows, notes and the bookmarks
    // after it stay at zero, one message box reports the failure, and the cache folder is still
    // removed.
    EXPECT_EQ(counts(), (KindCounts{6, 5, 2, 3, 0, 0}));
    EXPECT_FALSE(QFileInfo::exists(ImportItunesBackupThread::cacheFolderOf(*manifest).absolutePath()));
}

}  // namespace
