// The messages page's tool-bar and context-menu entries per source.
#include "ui/messages/SMSMainForm.h"

#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SmsDbFixture.h"
#include "android/AndroidDevice.h"
#include "core/MsgMessage.h"
#include "ios/device/IOSDevice.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Formats each entry as "icon|text|slot|enabled", the form used in the expected lists.
QStringList describe(const QList<PageAction>& entries) {
    QStringList rows;
    for (const PageAction& e : entries)
        rows << QStringLiteral("%1|%2|%3|%4").arg(e.icon, e.text, e.name).arg(int(e.enabled));
    return rows;
}

// One message store under local_databases/Home is registered three times: as a local database, as
// a stored Android phone and as a stored iPhone. This way the entries differ only by source and
// not by data.
class MessageActions : public ::testing::Test {
protected:
    void SetUp() override {
        localDb = QDir(dir.path()).filePath("local_databases/Home");
        smsdb::Writer w{QDir(localDb)};
        // chat returns the new chat's id, which the messages below are filed under: two messages
        // for Ann's chat and one for Bob's.
        const qint64 ann = w.chat("sms-ann", {"+15550001"});
        w.message(ann, "+15550001", 1000, "one");
        w.message(ann, "+15550001", 2000, "two");
        w.message(w.chat("sms-bob", {"+15550002"}), "+15550002", 3000, "three");
        localNode = tree.addLocalDbNode(QDir(localDb), {});
        AndroidDevice phone;
        // With no device set, both phone nodes count as stored devices and not connected ones.
        phone.serial = phone.uid = "stored-phone";
        phone.virtualFolder = localDb;
        androidNode = tree.addAndroidDeviceNode(phone);
        IOSDevice stored;
        stored.uniqueDeviceId = "stored-iphone";
        stored.offlineFolder = localDb;
        iosNode = tree.addIOSDeviceNode(stored);
    }
    // The page draws conversations on a FakeSurface, which records pages instead of showing them.
    std::unique_ptr<SMSMainForm> page(AbsTreeItemModel::_ItemNode* source) {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(source, tree.devicesRoot, nullptr, s);
        // Parented to the page so the surface is freed with it.
        s->setParent(p.get());
        return p;
    }
    static void select(MyTreeView* view, QList<int> rows) {
        // Clears the old selection first, so only the rows given end up selected, each as a whole
        // row.
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    QString localDb;
    ItemModelMain tree;
    AbsTreeItemModel::_ItemNode* localNode = nullptr;
    AbsTreeItemModel::_ItemNode* androidNode = nullptr;
    AbsTreeItemModel::_ItemNode* iosNode = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
};

TEST_F(MessageActions, EntriesPerSource) {
    struct Case {
        const char* name;
        AbsTreeItemModel::_ItemNode* node;
        QStringList toolbar, conversation, message;
    };
    // Shared "icon|" prefixes; the iTunes entry has no icon, so its text starts with '|'.
    const QString save = ":res/save-to-database.png|";
    const QString extract = ":res/extract_meida_files.png|";
    const QString exportIcon = ":res/mi_export-sms.png|";
    const QString print = ":res/mi_print.png|";
    const QString del = ":res/shell/mi_delete.png|";
    const QString itunes = "|Export SMS to iTunes Backup|";
    const QList<Case> cases{
        {"android", androidNode,
         {save + "Backup Messages|miToolbarBackup|1",
          ":res/a2i.png|Transfer Messages from Android to iPhone|miToolbarA2I|0",
          extract + "Extract attachment from Messages|miToolbarExtractMedia|1",
          exportIcon + "Export Messages to file|miToolbarExport|1", print + "Print Messages|miToolbarPrint|1"},
         {save + "Backup Messages with this contact|miBackupHandle|1",
          ":res/a2i.png|Transfer Messages with this contact from Android to iPhone|miHandleA2I|0",
          extract + "Extract attachment from Messages with this contact|miExtractHandleMedia|1",
          exportIcon + "Export Messages with this contact to file|miExportHandle|1",
          print + "Print Messages with this contact|miPrintHandle|1"},
         {save + "Backup selected Messages|miBackupMMS|1",
          ":res/a2i.png|Transfer selected Messages from Android to iPhone|miMMSA2I|0",
          extract + "Extract attachment from selected Messages|miExtractMMSMedia|1",
          exportIcon + "Export selected Messages to file|miExportMMS|1",
          print + "Print selected Messages|miPrintMMS|1"}},
        {"localDatabase", localNode,
         {itunes + "miHandle2Itunes|1", ":res/db2i.png|Transfer Messages from Database to iPhone|miToolbarDB2I|0",
          extract + "Extract attachment from Messages|miToolbarExtractMedia|1",
          exportIcon + "Export Messages to file|miToolbarExport|1", print + "Print Messages|miToolbarPrint|1",
          del + "Delete Messages|miToolbarDel|1"},
         {itunes + "miHandle2Itunes|1",
          ":res/db2i.png|Transfer Messages with this contact from Database to iPhone|miHandleDB2I|0",
          extract + "Extract attachment from Messages with this contact|miExtractHandleMedia|1",
          exportIcon + "Export Messages with this contact to file|miExportHandle|1",
          print + "Print Messages with this contact|miPrintHandle|1",
          del + "Delete Messages with this contact|miDelHandle|1"},
         {itunes + "miMMS2Itunes|1",
          ":res/db2i.png|Transfer selected Messages from Database to iPhone|miMMSDB2I|0",
          extract + "Extract attachment from selected Messages|miExtractMMSMedia|1",
          exportIcon + "Export selected Messages to file|miExportMMS|1", print + "Print selected Messages|miPrintMMS|1",
          del + "Delete selected Messages|miDelMMS|1"}},
        {"iosDevice", iosNode, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = page(c.node);
        // The lists are joined line by line, so a failure prints both lists whole.
        EXPECT_EQ(describe(p->entries(Place::Toolbar)).join('\n').toStdString(), c.toolbar.join('\n').toStdString());
        EXPECT_EQ(describe(p->entries(Place::GroupMenu)).join('\n').toStdString(),
                  c.conversation.join('\n').toStdString());
        EXPECT_EQ(describe(p->entries(Place::RowMenu)).join('\n').toStdString(), c.message.join('\n').toStdString());
        const QList<QAction*> actions = p->toolbarActions();
        // There is one tool-bar action per tool-bar entry, and none for the stored iPhone.
        ASSERT_EQ(actions.size(), c.toolbar.size());
        for (QAction* a : actions)
            EXPECT_EQ(a->parent(), p.get());
    }

    // A connected iPhone enables the transfer entries; a stored one does not.
    IOSDevice connected;
    connected.device = connected.uniqueDeviceId = "connected";
    tree.addIOSDeviceNode(connected);
    auto p = page(localNode);
    // The transfer entry is the second one in each list.
    EXPECT_TRUE(p->entries(Place::Toolbar)[1].enabled);
    EXPECT_TRUE(p->entries(Place::RowMenu)[1].enabled);
}

TEST_F(MessageActions, MenusNeedASelectionAndAPageOtherThanAnIOSDevice) {
    auto ios = page(iosNode);
    select(ios->listHandle, {0});
    select(ios->treeViewSMS, {0});
    ios->handleContextMenu();
    ios->SMSContextMenu();
    // An iOS-device page opens no menu even with rows selected in both views.
    EXPECT_TRUE(prompts.menus.isEmpty());

    auto p = page(localNode);
    p->listHandle->selectionModel()->clearSelection();
    p->treeViewSMS->selectionModel()->clearSelection();
    p->handleContextMenu();
    p->SMSContextMenu();
    EXPECT_TRUE(prompts.menus.isEmpty()) << "no selected row, no menu";

    select(p->listHandle, {0});
    p->handleContextMenu();
    select(p->treeViewSMS, {0});
    p->SMSContextMenu();
    // One menu for the conversation list, then one for the messages.
    ASSERT_EQ(prompts.menus.size(), 2);
    // Each menu lists its action names in the same order as the local database's entries.
    EXPECT_EQ(prompts.menus[0], (QList<QString>{"miHandle2Itunes", "miHandleDB2I", "miExtractHandleMedia",
                                                "miExportHandle", "miPrintHandle", "miDelHandle"}));
    EXPECT_EQ(prompts.menus[1], (QList<QString>{"miMMS2Itunes", "miMMSDB2I", "miExtractMMSMedia", "miExportMMS",
                                                "miPrintMMS", "miDelMMS"}));
}

}  // namespace
