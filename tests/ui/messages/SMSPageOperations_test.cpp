// The messages page's operations on a local database: the three deletions
// (rows, attachment files, store and views), backup into a local database,
// the export path per format.
#include "ui/messages/SMSMainForm.h"

#include "ContactTestSupport.h"
#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SmsDbFixture.h"
#include "TestHelpers.h"
#include "core/MsgChat.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "ios/messages/IOS6MessageDb.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MyTreeView.h"
#include "ui/pagebase/LocalDbSelForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens db read-only and returns the first column of every row as text.
QStringList column(const QString& db, const char* sql) {
    Sqlite3DB conn;
    conn.openThrow(db, Sqlite3DB::ReadOnly);
    Sqlite3Cursor c = conn.queryThrow(Sqlite3Sql(sql));
    QStringList values;
    while (c.moveNext())
        values << c.getText(0);
    return values;
}

QStringList shownTexts(const SMSMainForm& page) {
    QStringList texts;
    for (const _MsgMessage* m : page.shownMessages())
        texts << m->text;
    return texts;
}

// The action slots are the page's protected slots, reached by name as the
// menus reach them.
void slot(SMSMainForm& page, const char* name) { ASSERT_TRUE(page.runAction(name)); }

QStringList conversationNames(const SMSMainForm& page) {
    QStringList names;
    for (int r = 0; r < page.handleModel.rowCount(); ++r)
        names << page.handleModel.index(r, 0).data().toString();
    return names;
}

class PageOperations : public ::testing::Test {
protected:
    void SetUp() override {
        localDb = QDir(dir.path()).filePath("local_databases/Home");
        {
            smsdb::Writer w{QDir(localDb)};
            const qint64 annSms = w.chat("sms-ann", {"+15550001"});
            const qint64 annIm = w.chat("im-ann", {"+15550001"}, "iMessage");
            const qint64 bob = w.chat("sms-bob", {"+15550002"});
            w.message(annSms, "+15550001", 1000, "ann one");
            const qint64 pic = w.message(annSms, "+15550001", 1100, "ann picture");
            // The attachment is recorded by its device path. Its file is written below under
            // file-relay, at the place the deletions must clear.
            w.attachment(pic, "~/Library/SMS/Attachments/aa/pic.jpg", "image/jpeg");
            w.message(annIm, "+15550001", 1200, "ann imessage");
            w.message(bob, "+15550002", 5000, "bob");
        }
        picture = QDir(localDb).filePath("file-relay/var/mobile/Library/SMS/Attachments/aa/pic.jpg");
        testutil::writeFile(picture, "JPEG");
        // Another kind of the same local database.
        testutil::writeFile(QDir(localDb).filePath("contacts.db"), "contacts");
        node = tree.addLocalDbNode(QDir(localDb), {});
        // The boxes are answered in order: Yes to the confirmation, then Ok to the result.
        boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    }
    std::unique_ptr<SMSMainForm> page() {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(sources.of(node), nullptr, s);
        s->setParent(p.get());
        return p;
    }
    // The message database lives under file-relay, on the same path as on the device.
    QString smsDb() const { return QDir(localDb).filePath("file-relay/var/mobile/Library/SMS/sms.db"); }
    QStringList storedTexts() const { return column(smsDb(), "select text from message order by date"); }
    // Sets the current index and selects the whole row, replacing any earlier selection.
    static void selectRow(MyTreeView* view, int row) {
        view->setCurrentIndex(view->model()->index(row, 0));
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The row of the conversation named name.
    static int conversationRow(const SMSMainForm& p, const QString& name) {
        // Gives -1 when no conversation has that name.
        return int(conversationNames(p).indexOf(name));
    }

    QTemporaryDir dir;
    QString localDb, picture;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* node = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(PageOperations, DeletingSelectedMessagesKeepsTheConversationSelected) {
    auto p = page();
    slot(*p, "miDelMMS");  // nothing selected: no question, nothing done
    EXPECT_TRUE(boxes.shown.isEmpty());

    selectRow(p->listHandle, conversationRow(*p, "+15550001"));
    ASSERT_EQ(shownTexts(*p), (QStringList{"ann one", "ann picture", "ann imessage"}));
    // Row 1 is "ann picture", the message with the attachment.
    selectRow(p->treeViewSMS, 1);
    slot(*p, "miDelMMS");
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.first().text, "Confirm to delete selected messages?");
    // The page re-selects the conversation through a queued call, so the events must run before
    // the list is checked.
    QCoreApplication::processEvents();  // the queued re-selection
    EXPECT_EQ(shownTexts(*p), (QStringList{"ann one", "ann imessage"}));
    EXPECT_EQ(p->lbCount->text(), "Total: 2");
    EXPECT_EQ(storedTexts(), (QStringList{"ann one", "ann imessage", "bob"}));
    EXPECT_FALSE(QFileInfo::exists(picture));
    // The store keeps three records after the deletion: ann one, ann imessage and bob.
    EXPECT_EQ(p->messageStore()->messages.size(), 3);
    contacttest::grab(p.get(), "messages-deleted-selected.png");

    // No to the question deletes nothing.
    boxes.shown.clear();
    // Answering No must leave all three stored messages in place.
    boxes.answers = {QMessageBox::No};
    selectRow(p->treeViewSMS, 0);
    slot(*p, "miDelMMS");
    EXPECT_EQ(storedTexts().size(), 3);
}

TEST_F(PageOperations, DeletingAConversationDeletesEveryChatOfIt) {
    auto p = page();
    selectRow(p->listHandle, conversationRow(*p, "+15550001"));
    // Only one message row is selected; the whole conversation still goes.
    selectRow(p->treeViewSMS, 0);
    slot(*p, "miDelHandle");
    EXPECT_EQ(boxes.shown.first().text, "Confirm to delete Messages with this contact?");
    EXPECT_EQ(storedTexts(), QStringList{"bob"});
    EXPECT_EQ(conversationNames(*p), QStringList{"+15550002"});
    EXPECT_EQ(shownTexts(*p), QStringList{"bob"});
    EXPECT_EQ(p->lbConversation->text(), "All Messages");
    // Only Bob's message stays in the store, and the picture file went with Ann's conversation.
    EXPECT_EQ(p->messageStore()->messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(picture));
    contacttest::grab(p.get(), "messages-deleted-conversation.png");

    // Without a conversation nothing more happens.
    p->listHandle->setCurrentIndex(QModelIndex());
    p->listHandle->selectionModel()->clearSelection();
    boxes.answers = {QMessageBox::Yes};
    slot(*p, "miDelHandle");
    EXPECT_EQ(storedTexts(), QStringList{"bob"});
}

// A message joined to two chats is listed under both; once deleted in one
// conversation, the other must not show it (it was freed: reading it there
// is a use after free).
TEST_F(PageOperations, AMessageOfTwoChatsLeavesBothConversations) {
    {
        smsdb::Writer w{QDir(localDb)};
        // "shared" goes into chat 1 and is also joined to chat 3, so it is listed under both Ann's
        // and Bob's conversations.
        const qint64 shared = w.message(1, "+15550001", 1300, "shared");
        w.db().joinChatMessage(3, shared);
    }
    struct Case {
        const char* action;
        QMap<QString, QStringList> left;  // conversation -> its messages after the deletion
    };
    // Deleting just the message leaves Ann's three messages and Bob's one. Deleting Ann's
    // conversation leaves only Bob's.
    for (const Case& c : {Case{"miDelMMS", {{"+15550001", {"ann one", "ann picture", "ann imessage"}},
                                            {"+15550002", {"bob"}}}},
                          Case{"miDelHandle", {{"+15550002", {"bob"}}}}}) {
        const char* action = c.action;
        SCOPED_TRACE(action);
        auto p = page();
        const int ann = conversationRow(*p, "+15550001");
        selectRow(p->listHandle, conversationRow(*p, "+15550002"));
        // "shared" (1300) sorts before "bob" (5000) in Bob's conversation.
        ASSERT_EQ(shownTexts(*p), (QStringList{"shared", "bob"}));
        selectRow(p->listHandle, ann);
        ASSERT_TRUE(shownTexts(*p).contains("shared"));
        selectRow(p->treeViewSMS, int(shownTexts(*p).indexOf("shared")));
        boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
        slot(*p, action);
        QCoreApplication::processEvents();
        EXPECT_FALSE(storedTexts().contains("shared"));
        QMap<QString, QStringList> left;
        // Visiting every remaining conversation reads each record it lists, so a record freed but
        // still listed would show up here.
        for (const QString& name : conversationNames(*p)) {
            selectRow(p->listHandle, conversationRow(*p, name));
            left.insert(name, shownTexts(*p));
        }
        EXPECT_EQ(left, c.left);
        // After the message deletion, "shared" is written again so the conversation case starts
        // from the same data. Each case builds a fresh page.
        if (QString::fromLatin1(action) == QLatin1String("miDelMMS")) {
            // Put the shared message back for the conversation deletion.
            smsdb::Writer w{QDir(localDb)};
            const qint64 shared = w.message(1, "+15550001", 1300, "shared");
            w.db().joinChatMessage(3, shared);
        }
    }
}

// Deleted messages of several chats at once leave every chat they were in,
// a chat they empty stays (empty) until the page is rebuilt, and the other
// messages stay where they were.
TEST_F(PageOperations, DeletedMessagesLeaveEveryChatTheyWereIn) {
    {
        smsdb::Writer w{QDir(localDb)};
        const qint64 shared = w.message(1, "+15550001", 1300, "shared");
        w.db().joinChatMessage(3, shared);
    }
    auto p = page();
    // All messages shown, no conversation: select across the chats.
    const QStringList all = shownTexts(*p);
    ASSERT_EQ(all.size(), 5);
    // Select adds to the selection rather than replacing it, so the three rows span three chats.
    for (const char* text : {"ann picture", "ann imessage", "shared"})
        p->treeViewSMS->selectionModel()->select(p->treeViewSMS->model()->index(int(all.indexOf(text)), 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(p->selectedMessages().size(), 3);
    slot(*p, "miDelMMS");
    QCoreApplication::processEvents();
    EXPECT_EQ(storedTexts(), (QStringList{"ann one", "bob"}));

    const QSharedPointer<_MsgStore>& store = p->messageStore();
    EXPECT_EQ(store->messages.size(), 2);
    QMap<QString, QStringList> left;  // chat guid -> its messages' texts
    for (const _MsgChat* chat : std::as_const(store->chats)) {
        QStringList texts;
        for (const _MsgMessage* m : chat->messages) {
            // Only records the store still holds.
            EXPECT_EQ(store->messages.value(m->rowid), m) << chat->guid.toStdString();
            texts << m->text;
        }
        left.insert(chat->guid, texts);
    }
    // im-ann lost its only message but stays as an empty chat.
    EXPECT_EQ(left, (QMap<QString, QStringList>{{"sms-ann", {"ann one"}}, {"im-ann", {}}, {"sms-bob", {"bob"}}}));
    // Bob's conversation comes first (5000) and Ann's second. Her remaining newest message is now
    // at 1000.
    EXPECT_EQ(conversationNames(*p), (QStringList{"+15550002", "+15550001"}));
}

TEST_F(PageOperations, ToolbarDeletionFollowsTheSelectionThenDeletesAll) {
    auto p = page();
    // A selected message first, then a selected conversation.
    selectRow(p->listHandle, conversationRow(*p, "+15550002"));
    selectRow(p->treeViewSMS, 0);
    // Bob's message row is selected, so the toolbar asks about the selected messages and removes
    // one of the four.
    slot(*p, "miToolbarDel");
    EXPECT_EQ(boxes.shown.first().text, "Confirm to delete selected messages?");
    EXPECT_EQ(storedTexts().size(), 3);

    boxes.shown.clear();
    boxes.answers = {QMessageBox::Yes, QMessageBox::Ok};
    p->listHandle->setCurrentIndex(QModelIndex());
    p->listHandle->selectionModel()->clearSelection();
    p->treeViewSMS->selectionModel()->clearSelection();
    // With nothing selected at all, the toolbar deletion turns into deleting every message.
    slot(*p, "miToolbarDel");
    ASSERT_GE(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, "Confirm to delete all Messages?");
    EXPECT_EQ(boxes.shown[1].text, "Successfully deleted all Messages.");
    // The database and the whole file-relay folder are gone, while contacts.db keeps its bytes.
    EXPECT_FALSE(QFileInfo::exists(smsDb()));
    EXPECT_FALSE(QFileInfo::exists(QDir(localDb).filePath("file-relay")));
    EXPECT_EQ(testutil::readFile(QDir(localDb).filePath("contacts.db")), "contacts");
    EXPECT_EQ(p->handleModel.rowCount(), 0);
    EXPECT_EQ(p->lbCount->text(), "Total: 0");
    contacttest::grab(p.get(), "messages-deleted-all.png");
}

TEST_F(PageOperations, BackupSignalsOnlyAfterSuccess) {
    auto p = page();
    QSignalSpy finished(p.get(), &SMSMainForm::backupFinished);
    QString proposed;
    // The first dialog reads the proposed name and is rejected. A rejected backup must not emit
    // backupFinished.
    prompts.answer("LocalDbSelForm", [&](QDialog& d) {
        proposed = d.findChild<QLineEdit*>()->text();
        return int(QDialog::Rejected);
    });
    slot(*p, "miToolbarBackup");
    EXPECT_EQ(proposed, "-backup");
    EXPECT_EQ(finished.count(), 0);

    const QDir target(QDir(dir.path()).filePath("local_databases/Copy"));
    // The second dialog is accepted with its target set to Copy. The signal then carries "Copy",
    // and the target holds only the selected conversation's messages.
    prompts.answer("LocalDbSelForm", [&](QDialog& d) {
        static_cast<LocalDbSelForm&>(d).dbDir = target;
        QDir().mkpath(target.path());
        return int(QDialog::Accepted);
    });
    selectRow(p->listHandle, conversationRow(*p, "+15550001"));
    slot(*p, "miBackupHandle");
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toString(), "Copy");
    EXPECT_EQ(column(target.filePath("file-relay/var/mobile/Library/SMS/sms.db"), "select text from message order by date"),
              (QStringList{"ann one", "ann picture", "ann imessage"}));
}

TEST_F(PageOperations, ExportTitleSaysWhetherTheSelectionOrAllIsWritten) {
    auto p = page();
    selectRow(p->listHandle, conversationRow(*p, "+15550001"));  // three messages
    struct Case {
        const char* slot;
        bool oneSelected;
        const char* title;
    };
    // The toolbar export follows the message selection: 1 selected, or all 3 of the conversation
    // when none is selected. miExportMMS exports the selection, while miExportHandle exports the
    // whole conversation even with a row selected.
    for (const Case& c : {Case{"miToolbarExport", true, "Export 1 selected message"},
                          Case{"miToolbarExport", false, "Export all 3 messages"},
                          Case{"miExportMMS", true, "Export 1 selected message"},
                          Case{"miExportHandle", true, "Export all 3 messages"}}) {
        SCOPED_TRACE(std::string(c.slot) + (c.oneSelected ? " with a selection" : ""));
        if (c.oneSelected)
            selectRow(p->treeViewSMS, 1);  // a click, or a search that found it
        else
            p->treeViewSMS->selectionModel()->clearSelection();
        prompts.fileRequests.clear();
        slot(*p, c.slot);
        ASSERT_EQ(prompts.fileRequests.size(), 1);
        EXPECT_EQ(prompts.fileRequests[0].caption, QString(c.title));
    }
}

// The export writes the file the user named, under a dialog that says so
// from its first frame.
TEST_F(PageOperations, ExportWritesTheChosenFileUnderADialogThatSaysSo) {
    auto p = page();
    selectRow(p->listHandle, conversationRow(*p, "+15550001"));
    const QString path = QDir(dir.path()).filePath("out.csv");
    // The file prompt answers with this path and the CSV filter.
    prompts.fileAnswers = {FileAnswer{path, "CSV Files(*.csv)"}};
    QString title;
    prompts.answer("ProgressForm", [&](QDialog& d) {
        // The status text is read when the dialog is shown, before it runs, so it must already
        // name the export.
        title = d.findChild<QLabel*>("lbStatus")->text();
        return d.exec();
    });
    slot(*p, "miExportHandle");
    EXPECT_EQ(title, "Exporting messages...");
    EXPECT_TRUE(testutil::readFile(path).contains("ann imessage"));
}

TEST(MessagesNames, BackupNameAndExportPath) {
    EXPECT_EQ(SMSMainForm::backupName("Moto/G:5"), "MotoG5-backup");
    EXPECT_EQ(SMSMainForm::backupName("a\\\\b*?\"<>|c"), "abc-backup");
    struct Case {
        const char* path;
        int format;
        const char* expected;
    };
    // Format 0 adds .txt and format 1 adds .csv, but only to a path without a suffix. Format 2
    // gives "-pdf" and format 3 "-html" in place of everything from the first dot, so a.b.html
    // becomes a-html. Format 4 gives an empty path.
    for (const Case& c : {Case{"/o/mms", 0, "/o/mms.txt"}, Case{"/o/mms.log", 0, "/o/mms.log"},
                          Case{"/o/mms", 1, "/o/mms.csv"}, Case{"/o/mms.txt", 1, "/o/mms.txt"},
                          Case{"/o/mms.pdf", 2, "/o/mms-pdf"}, Case{"/o/mms", 2, "/o/mms-pdf"},
                          Case{"/o/a.b.html", 3, "/o/a-html"}, Case{"/o/mms", 4, ""}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SMSMainForm::exportPath(c.path, c.format), QString(c.expected));
    }
}

}  // namespace
