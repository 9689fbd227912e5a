// The messages page's export into an iTunes backup on a synthetic backup:
// encrypted ones refused before anything is read, the count text, and a
// failed merge leaving the backup byte for byte as it was.
#include "ui/messages/SMSMainForm.h"

#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SmsDbFixture.h"
#include "TestHelpers.h"
#include "core/MsgMessage.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "tests/ui/pagebase/BackupChooserScript.h"
#include "tests/ios/messages/MsgFixture.h"
#include "tools/ios/BackupFixture.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Maps each file's path, relative to folder, to its bytes, walking subfolders and including hidden
// files. Comparing two snapshots with == catches an added file, a removed file or any changed
// byte.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testutil::readFile(path));
    }
    return files;
}

class SmsItunesExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The backup root points into the temporary directory, so the chooser can only find what
        // writeBackup puts under itunes/b1. TearDown clears the variable again so later tests get
        // the default root.
        qputenv("QUILLOBARTE_ITUNES_BACKUP_ROOT", tmp.filePath("itunes").toUtf8());
        const QString local = tmp.filePath("local_databases/Home");
        {
            smsdb::Writer w{QDir(local)};
            const qint64 chat = w.chat("SMS;-;+15550001", {"+15550001"});
            // Ten messages, "local 0" to "local 9", dated 1000 to 1009 in one chat. The tests
            // refer to them by these indexes.
            for (int i = 0; i < 10; ++i)
                w.message(chat, "+15550001", 1000 + i, QStringLiteral("local %1").arg(i));
        }
        node = tree.addLocalDbNode(QDir(local), {});
        prompts.answer("LoadItunesBackupDlg", [](QDialog& d) { return chooserscript::loadRow(d); });
        // Each progress dialog adds one to steps and then runs as usual. If steps is still 0, the
        // export stopped before any progress dialog opened.
        prompts.answer("ProgressForm", [this](QDialog& d) {
            ++steps;
            return d.exec();
        });
    }
    void TearDown() override { qunsetenv("QUILLOBARTE_ITUNES_BACKUP_ROOT"); }

    QString backupFolder() const { return tmp.filePath("itunes/b1"); }
    // withoutEvents: the backup's message table has no item_type column.
    void writeBackup(const QString& password = {}, bool withoutEvents = false) {
        {
            smsdb::Writer w{QDir(tmp.filePath("iphone"))};
            w.message(w.chat("SMS;-;+15550009", {"+15550009"}), "+15550009", 100, "iphone own");
        }
        // Dropping item_type gives the backup's message table a layout that cannot hold system
        // messages. The third test depends on this layout.
        if (withoutEvents) {
            Sqlite3DB conn;
            conn.openThrow(msgfixture::smsDbPath(tmp.filePath("iphone")), Sqlite3DB::ReadWrite);
            conn.executeThrow(Sqlite3Sql("alter table message drop column item_type"));
        }
        BackupFixture fx;
        fx.device.udid = "itunes-device";
        fx.addFolder("HomeDomain", "Library");
        fx.addFolder("HomeDomain", "Library/SMS");
        // The database is copied into the backup after the optional column drop, so the backup
        // carries whichever layout was chosen.
        fx.addFile("HomeDomain", "Library/SMS/sms.db", testutil::readFile(msgfixture::smsDbPath(tmp.filePath("iphone"))));
        // Only a non-empty password makes the backup encrypted. The 10 is passed through to
        // setPassword as it stands.
        if (!password.isEmpty())
            fx.setPassword(password, 10);
        fx.write(backupFolder());
    }
    std::unique_ptr<SMSMainForm> page() {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(sources.of(node), nullptr, s);
        // Parenting the surface to the page destroys it together with the page.
        s->setParent(p.get());
        return p;
    }
    QStringList backupTexts() const {
        Sqlite3DB conn;
        // The backup's message database is opened by the file name the restore thread uses.
        // Ordering by date, then ROWID, puts "iphone own" (date 100) ahead of the local messages,
        // which are dated from 1000.
        conn.openThrow(QDir(backupFolder()).filePath(IOS6RestoreMessagesThread::kMessageDbFile), Sqlite3DB::ReadOnly);
        Sqlite3Cursor c = conn.queryThrow(Sqlite3Sql("select text from message order by date, ROWID"));
        QStringList texts;
        while (c.moveNext())
            texts << c.getText(0);
        return texts;
    }

    QTemporaryDir tmp;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    int steps = 0;
};

TEST_F(SmsItunesExport, EncryptedRefusedBeforeAnythingIsRead) {
    writeBackup("secret");
    // The snapshot is taken before the page exists, so the comparison covers anything the page or
    // the export could touch.
    const auto before = snapshot(backupFolder());
    auto p = page();
    ASSERT_TRUE(p->runAction("miHandle2Itunes"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text,
              "Failed to export SMS to iTunes backup because your current iTunes backup is encrypted.");
    // A steps count of 0 shows that the refusal came before any progress dialog.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(snapshot(backupFolder()), before);
}

TEST_F(SmsItunesExport, CountsWhatWasLeftOutAndAFailedMergeChangesNothing) {
    writeBackup();
    auto p = page();
    // Clearing indexes 0, 3, 5 and 9 leaves six exportable messages: local 1, 2, 4, 6, 7 and 8.
    // Both the count text and the backup's contents check these.
    for (int i : {0, 3, 5, 9})
        p->shownMessages()[i]->chat = nullptr;  // no known conversation
    ASSERT_TRUE(p->runAction("miHandle2Itunes"));
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text,
              "Successfully exported 6 new SMS (messages the backup already had are not counted). 4 messages with "
              "unknown contact info can't be exported. Please right click the messages to set contact info to try "
              "again.");
    EXPECT_EQ(backupTexts(),
              (QStringList{"iphone own", "local 1", "local 2", "local 4", "local 6", "local 7", "local 8"}));

    // Nothing with a known conversation: the merge fails and the backup
    // stays byte for byte as it was.
    const auto before = snapshot(backupFolder());
    // The second run has no message with a conversation, so the merge has nothing it can write.
    for (_MsgMessage* m : p->shownMessages())
        m->chat = nullptr;
    boxes.shown.clear();
    ASSERT_TRUE(p->runAction("miHandle2Itunes"));
    EXPECT_EQ(snapshot(backupFolder()), before);
    // Whatever boxes appear, none of them may report success.
    for (const ShownBox& b : boxes.shown)
        EXPECT_FALSE(b.text.startsWith("Successfully"));
}

TEST_F(SmsItunesExport, ARepeatAddsNothingAndSystemMessagesLeftOutAreTold) {
    writeBackup({}, true);
    auto p = page();
    // item_type 2 marks "local 2" as a system message. The backup, which lacks item_type, cannot
    // take it.
    p->shownMessages()[2]->item_type = 2;  // a group's name changed
    // The first run adds 9 (ten messages minus the system one). The repeat adds 0, because the
    // backup already has them. Both runs report the one system message left out.
    for (const char* added : {"9", "0"}) {
        boxes.shown.clear();
        ASSERT_TRUE(p->runAction("miHandle2Itunes"));
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.last().text,
                  QStringLiteral("Successfully exported %1 new SMS (messages the backup already had are not counted). "
                                 "System messages left out: 1 (the backup's message database cannot hold them).")
                      .arg(added));
    }
    // 10 is "iphone own" plus the nine exported local messages, so the repeat added no duplicates.
    EXPECT_EQ(backupTexts().size(), 10);
}

}  // namespace
