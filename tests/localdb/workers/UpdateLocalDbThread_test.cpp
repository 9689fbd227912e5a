/*
 * Tests the conversion of an old message store (an mms.db with handle, message, attachment and
 * join tables) into the store that IOS6MessageDb reads. Some tests call convertMessageDb directly
 * and others run the whole worker under a ProgressForm. Each test builds a store in a folder under
 * localDatabasesDir, using makeOldStore with the kOldSchema rows and the attachment files. It
 * converts the store, then reads it back through read(), which sorts messages by rowid so each
 * converted part can be checked by index. SetUp empties that directory first, so foldersToConvert
 * sees only the folders the test made.
 */
#include "localdb/workers/UpdateLocalDbThread.h"

#include "core/FileUtils.h"
#include "core/MsgStore.h"
#include "ios/messages/IOS6MessageDb.h"
#include "tests/ios/messages/MsgFixture.h"
#include "WorkerHarness.h"

#include "TestHelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using msgfixture::scalar;

namespace {

// The old store's layout, as earlier versions created it.
const char kOldSchema[] =
    "CREATE TABLE handle (rowid INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, person TEXT,"
    " suffix TEXT UNIQUE NOT NULL, last_date INTEGER DEFAULT 0);"
    "CREATE INDEX index_handle_last_date ON handle(last_date);"
    "CREATE TABLE message (rowid INTEGER PRIMARY KEY AUTOINCREMENT, date INTEGER, is_send INTEGER NOT NULL,"
    " subject TEXT, body TEXT, handle_id INTEGER, hash TEXT);"
    "CREATE INDEX index_message_date ON message(date);"
    "CREATE INDEX index_message_hash ON message(hash);"
    "CREATE TABLE attachment (rowid INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, thumb TEXT,"
    " filename TEXT, mime_type TEXT);"
    "CREATE TABLE message_attachment (message_id INTEGER REFERENCES message(rowid) ON DELETE CASCADE,"
    " attachment_id INTEGER REFERENCES attachment(rowid) ON DELETE CASCADE, PRIMARY KEY (message_id, attachment_id));"
    "INSERT INTO handle (address, person, suffix) VALUES ('+447000000001', 'Ann', '0001');"
    "INSERT INTO handle (address, person, suffix) VALUES ('+447000000002', 'Bob', '0002');"
    // 1: text and an image; 2: SMIL layout and a text part; 3: a text part of
    // blanks; 4: only object characters; 5: sent, with an image; 6: names
    // that leave the attachments folder; 7: a handle that is gone.
    "INSERT INTO message VALUES (1, 1388534000, 0, '', 'Hello', 1, 'h1');"
    "INSERT INTO message VALUES (2, 1388534100, 0, '', '', 1, 'h2');"
    "INSERT INTO message VALUES (3, 1388534200, 0, '', '', 2, 'h3');"
    "INSERT INTO message VALUES (4, 1388534300, 0, '', char(65532, 65532), 2, 'h4');"
    "INSERT INTO message VALUES (5, 1388534400, 1, 'subj', 'Sent one', 2, 'h5');"
    "INSERT INTO message VALUES (6, 1388534500, 0, '', '', 2, 'h6');"
    "INSERT INTO message VALUES (7, 1388534600, 0, '', 'orphan', 99, 'h7');"
    "INSERT INTO attachment VALUES (1, 'a1', '', 'img1.jpg', 'image/jpeg');"
    "INSERT INTO attachment VALUES (2, 'a2', '', 'layout.smil', 'application/smil');"
    "INSERT INTO attachment VALUES (3, 'a3', '', 'part.txt', 'text/plain');"
    "INSERT INTO attachment VALUES (4, 'a4', '', 'blank.txt', 'TEXT/PLAIN');"
    "INSERT INTO attachment VALUES (5, 'a5', '', 'sent.png', 'image/png');"
    "INSERT INTO attachment VALUES (6, 'a6', '', '../../../secret.txt', 'text/plain');"
    "INSERT INTO attachment VALUES (7, 'a7', '', '../outside.jpg', 'image/jpeg');"
    "INSERT INTO attachment VALUES (8, 'a8', '', 'nomime.bin', '');"
    "INSERT INTO message_attachment VALUES (1, 1);"
    "INSERT INTO message_attachment VALUES (2, 2);"
    "INSERT INTO message_attachment VALUES (2, 3);"
    "INSERT INTO message_attachment VALUES (3, 4);"
    "INSERT INTO message_attachment VALUES (5, 5);"
    "INSERT INTO message_attachment VALUES (6, 6);"
    "INSERT INTO message_attachment VALUES (6, 7);"
    "INSERT INTO message_attachment VALUES (6, 8);";

// Creates mms.db in folder from kOldSchema, then writes attachment files only for img1.jpg,
// part.txt, blank.txt and sent.png. Every other attachment name has no file under attachments.
void makeOldStore(const QDir& folder) {
    Sqlite3DB db;
    db.openThrow(folder.absoluteFilePath(QStringLiteral("mms.db")), Sqlite3DB::ReadWrite | Sqlite3DB::Create);
    QString error;
    ASSERT_EQ(db.exec(QString::fromLatin1(kOldSchema), error), 0) << error.toStdString();
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("attachments/img1.jpg")), "jpeg bytes");
    // Eleven bytes with a NUL right after "Hi"; the conversion test expects this part's text to
    // come out as just "Hi".
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("attachments/part.txt")), QByteArray("Hi\0trailing", 11));
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("attachments/blank.txt")), " \n\t ");
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("attachments/sent.png")), "png bytes");
    // Puts a file beside the store folder, outside attachments, so a name that walks out of that
    // folder would find something to read; the tests check that the escaping attachment they keep
    // has no file.
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("../secret.txt")), "must never be read");
}

// Sorted so comparisons don't depend on the order in which the folders were listed.
QStringList names(const QList<QDir>& folders) {
    QStringList out;
    for (const QDir& d : folders)
        out << d.dirName();
    out.sort();
    return out;
}

class UpdateLocalDbThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from an empty local databases directory, so folders left by an earlier
        // test are never found by foldersToConvert.
        removeDirRecursively(localDatabasesDir().absolutePath());
        root = localDatabasesDir();
    }
    QDir make(const QString& name) {
        root.mkpath(name);
        return QDir(root.absoluteFilePath(name));
    }
    // Reads folder through IOS6MessageDb into the shared store, reset first so a call shows only
    // this folder's messages, and sorts by rowid so tests can address converted parts by index.
    QList<_MsgMessage*> read(const QDir& folder) {
        IOS6MessageDb db(folder, QString(), false);
        resetMsgStore(store);
        db.messages(store, 0);
        QList<_MsgMessage*> list = allMessages(store);
        std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->rowid < b->rowid; });
        return list;
    }

    QDir root;
    QSharedPointer<_MsgStore> store;
};

TEST_F(UpdateLocalDbThreadTest, ConvertsEveryPartAsItsOwnMessage) {
    const QDir folder = make(QStringLiteral("one"));
    makeOldStore(folder);
    // No form is given: convertMessageDb runs directly on the calling thread, so no message box or
    // progress report is involved.
    UpdateLocalDbThread thread(nullptr);
    thread.convertMessageDb(folder, folder);

    const QList<_MsgMessage*> messages = read(folder);
    QStringList texts;
    for (const _MsgMessage* m : messages)
        texts << m->text;
    const QString obj(QChar(0xFFFC));
    // Six messages result: message 1 gives its text and its image, message 2 only its text part
    // cut at the NUL, message 5 its text and image, message 6 one part; messages 3, 4 and 7 give
    // nothing. An attachment stands in the text as one U+FFFC character.
    EXPECT_EQ(texts, (QStringList{"Hello", obj, "Hi", "Sent one", obj, obj}));

    // Index 1 is message 1's image part, which carries Ann's handle and a chat guid that contains
    // her address.
    const _MsgMessage* image = messages[1];
    EXPECT_EQ(image->attributedBody.size(), 308);
    ASSERT_EQ(image->attachments.size(), 1);
    const _MsgAttachment* a = *image->attachments.begin();
    EXPECT_EQ(a->mime_type, QStringLiteral("image/jpeg"));
    EXPECT_EQ(a->uti, QStringLiteral("public.jpeg"));
    EXPECT_EQ(a->transfer_name, QStringLiteral("img1.jpg"));
    EXPECT_TRUE(a->filename.startsWith(QLatin1String("~/Library/SMS/Attachments/")));
    EXPECT_EQ(testutil::readFile(a->localPath), "jpeg bytes");
    ASSERT_TRUE(image->handle);
    EXPECT_EQ(image->handle->_ct_name, QStringLiteral("Ann"));
    EXPECT_EQ(image->chat->guid, QStringLiteral("SMS;-;+447000000001"));

    const _MsgMessage* sent = messages[4];
    // Dates move to the later epoch: 1388534400 minus kMsgEpochOffset gives 410227200, the same
    // subtraction FarDatesConvertAsNone checks for message 2.
    EXPECT_EQ(sent->date, 410227200);
    EXPECT_EQ(sent->is_from_me, 1);
    EXPECT_EQ((*sent->attachments.begin())->is_outgoing, 1);

    // The name that leaves the attachments folder keeps its row but no file.
    const _MsgMessage* outside = messages[5];
    ASSERT_EQ(outside->attachments.size(), 1);
    EXPECT_FALSE(QFileInfo::exists((*outside->attachments.begin())->localPath));

    // A second conversion adds nothing.
    thread.convertMessageDb(folder, folder);
    EXPECT_EQ(read(folder).size(), 6);
}

// Dates 32 bits from 2001 do not hold convert as none, never wrapped, and
// their messages are converted all the same.
TEST_F(UpdateLocalDbThreadTest, FarDatesConvertAsNone) {
    const QDir folder = make(QStringLiteral("far"));
    makeOldStore(folder);
    {
        Sqlite3DB db;
        db.openThrow(folder.absoluteFilePath(QStringLiteral("mms.db")), Sqlite3DB::ReadWrite);
        // Message 1 gets the smallest 64-bit date and message 5 its date plus 2^32, so neither
        // fits in 32 bits from 2001 and both must convert to date 0.
        db.executeThrow(Sqlite3Sql("update message set date=? where rowid=1")
                            .addInt64Param(std::numeric_limits<qint64>::min()));
        db.executeThrow("update message set date=date+4294967296 where rowid=5");
    }
    UpdateLocalDbThread(nullptr).convertMessageDb(folder, folder);
    const QList<_MsgMessage*> messages = read(folder);
    ASSERT_EQ(messages.size(), 6);
    // Message 1 became its text and its image, message 5 likewise.
    for (const int i : {0, 1, 3, 4})
        EXPECT_EQ(messages[i]->date, 0) << i;
    EXPECT_EQ(messages[0]->text, QStringLiteral("Hello"));
    EXPECT_EQ(messages[3]->text, QStringLiteral("Sent one"));
    EXPECT_EQ(messages[4]->attachments.size(), 1);
    // Index 2 is message 2's text part, whose date was not changed and converts as usual.
    EXPECT_EQ(messages[2]->date, 1388534100 - kMsgEpochOffset) << "the other dates stay";
}

// Every folder is converted on its own: a broken one neither stops the
// others nor hides them; hidden folders count as at start-up.
TEST_F(UpdateLocalDbThreadTest, ConvertsEachFolderOnItsOwnAndReportsTheFailedOnes) {
    const QDir good = make(QStringLiteral("a-good"));
    makeOldStore(good);
    const QDir broken = make(QStringLiteral("b-broken"));
    testutil::writeFile(broken.absoluteFilePath(QStringLiteral("mms.db")), "this is no database, it is plain text");
    const QDir hidden = make(QStringLiteral(".c-hidden"));
    makeOldStore(hidden);
    const QDir plain = make(QStringLiteral("d-plain"));
    // d-plain has no mms.db and is not listed, while the hidden folder and the folder holding a
    // broken file are; sorting puts the leading dot first.
    EXPECT_EQ(names(UpdateLocalDbThread::foldersToConvert()), (QStringList{".c-hidden", "a-good", "b-broken"}));

    ProgressForm form{QString()};
    UpdateLocalDbThread thread(&form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    // The form ends with 0 when any folder failed, and the single box names only the broken
    // folder.
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("b-broken"))) << run.boxes[0].toStdString();
    // A folder that failed keeps its mms.db untouched and gets no backup, and the folder without a
    // store gets no file-relay.
    EXPECT_TRUE(broken.exists(QStringLiteral("mms.db")));
    EXPECT_FALSE(broken.exists(QStringLiteral("mms.db-bak")));
    EXPECT_FALSE(plain.exists(QStringLiteral("file-relay")));
    // Each converted folder has its mms.db moved aside to mms.db-bak and reads back as the six
    // messages.
    for (const QDir& done : {good, hidden}) {
        EXPECT_FALSE(done.exists(QStringLiteral("mms.db"))) << done.path().toStdString();
        EXPECT_TRUE(done.exists(QStringLiteral("mms.db-bak")));
        EXPECT_EQ(read(done).size(), 6);
    }
    // After the run only the broken folder still holds an mms.db, so only it would be converted at
    // the next start.
    EXPECT_EQ(names(UpdateLocalDbThread::foldersToConvert()), QStringList{"b-broken"});

    // Without the broken store the run succeeds and converts nothing twice.
    QFile::remove(broken.absoluteFilePath(QStringLiteral("mms.db")));
    ProgressForm again{QString()};
    UpdateLocalDbThread second(&again);
    const workerharness::Run ok = workerharness::runUnder(again, second);
    // With no folder failing, the form ends with 1 and shows exactly one box, the success text.
    EXPECT_EQ(ok.result, 1);
    EXPECT_EQ(ok.boxes, QStringList{QStringLiteral("Successfully updated local database.")});
    EXPECT_EQ(read(good).size(), 6);
}

// An earlier backup in the way: the store takes a free name beside it, so it
// is not converted again at the next start.
TEST_F(UpdateLocalDbThreadTest, ExistingBackupNameGetsAFreeOne) {
    const QDir folder = make(QStringLiteral("family"));
    makeOldStore(folder);
    // mms.db-bak is already taken by a file that must come through unchanged.
    testutil::writeFile(folder.absoluteFilePath(QStringLiteral("mms.db-bak")), "an earlier backup");
    ProgressForm form{QString()};
    UpdateLocalDbThread thread(&form);
    const workerharness::Run run = workerharness::runUnder(form, thread);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("Successfully updated local database.")});
    EXPECT_FALSE(folder.exists(QStringLiteral("mms.db")));
    EXPECT_EQ(testutil::readFile(folder.absoluteFilePath(QStringLiteral("mms.db-bak"))), "an earlier backup");
    // The old store is renamed to mms(1).db-bak instead, so mms.db is gone and the folder is no
    // longer picked up for conversion.
    EXPECT_TRUE(folder.exists(QStringLiteral("mms(1).db-bak")));
    EXPECT_EQ(read(folder).size(), 6);
}

}  // namespace
