// The messages page on each kind of source: conversations and messages,
// counts, titles, searches, sorting and the sizes of its parts.
#include "ui/messages/SMSMainForm.h"

#include "AndroidTestSupport.h"
#include "ContactTestSupport.h"
#include "FakeSurface.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SimCompanionApp.h"
#include "SmsDbFixture.h"
#include "TestHelpers.h"
#include "android/AndroidDevice.h"
#include "core/MsgMessage.h"
#include "ios/device/IOSDevice.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "gui/MyTreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Reads the display text of column 0 in each conversation row, in the model's order.
QStringList conversationNames(const SMSMainForm& page) {
    QStringList names;
    for (int r = 0; r < page.handleModel.rowCount(); ++r)
        names << page.handleModel.index(r, 0).data().toString();
    return names;
}

QStringList shownTexts(const SMSMainForm& page) {
    QStringList texts;
    for (const _MsgMessage* m : page.shownMessages())
        texts << m->text;
    return texts;
}

class MessagesPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        localDb = QDir(dir.path()).filePath("local_databases/Home");
        QDir().mkpath(localDb);
        smsdb::Writer w{QDir(localDb)};
        // Ann writes by SMS and by iMessage: two chats of one identifier.
        const qint64 annSms = w.chat("sms-ann", {"+15550001"});
        // Ann has an SMS chat and an iMessage chat on the same identifier, and the group holds
        // both numbers.
        const qint64 annIm = w.chat("im-ann", {"+15550001"}, "iMessage");
        const qint64 bob = w.chat("sms-bob", {"+15550002"});
        const qint64 group = w.chat("grp", {"+15550001", "+15550002"});
        w.message(annSms, "+15550001", 1000, "hello from ann");
        w.message(annIm, "+15550001", 2000, "imessage ann", false, "iMessage");
        // Ann's outgoing reply has an empty handle and date 1050, so it sorts between her two
        // incoming messages.
        w.message(annSms, "", 1050, "reply to Ann", true);
        w.message(bob, "+15550002", 5000, "bob is newest");
        w.message(group, "+15550002", 3000, "group hi");
        localNode = tree.addLocalDbNode(QDir(localDb), {});
    }
    std::unique_ptr<SMSMainForm> page(AbsTreeItemModel::_ItemNode* source) {
        auto* s = new FakeSurface;
        auto p = std::make_unique<SMSMainForm>(sources.of(source), nullptr, s);
        s->setParent(p.get());
        surface = s;
        return p;
    }
    void select(MyTreeView* view, int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    QString localDb;
    ItemModelMain tree;
    PageSources sources{&tree};
    AbsTreeItemModel::_ItemNode* localNode = nullptr;
    MessageBoxRecorder boxes;
    PromptScript prompts;
    FakeSurface* surface = nullptr;
};

TEST_F(MessagesPage, ConversationsByIdentifierNewestFirstAndAllMessages) {
    auto p = page(localNode);
    // Conversations are ordered by their newest message, newest first: Bob at 5000, the group at
    // 3000, then Ann at 2000 (her iMessage).
    EXPECT_EQ(conversationNames(*p), (QStringList{"+15550002", "+15550001, +15550002", "+15550001"}));
    EXPECT_EQ(p->lbCount->text(), "Total: 5");
    EXPECT_EQ(p->lbConversation->text(), "All Messages");
    // With no conversation chosen, all messages show in ascending date order: 1000, 1050, 2000,
    // 3000, 5000.
    EXPECT_EQ(shownTexts(*p),
              (QStringList{"hello from ann", "reply to Ann", "imessage ann", "group hi", "bob is newest"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The whole list is rendered as one page on the surface.
    ASSERT_EQ(surface->pages.size(), 1);
    EXPECT_TRUE(surface->pages.first().contains("hello from ann"));

    // Ann's two chats are one conversation under the first chat's name.
    select(p->listHandle, 2);
    EXPECT_EQ(shownTexts(*p), (QStringList{"hello from ann", "reply to Ann", "imessage ann"}));
    EXPECT_EQ(p->lbCount->text(), "Total: 3");
    EXPECT_EQ(p->lbConversation->text(), "+15550001");
    EXPECT_NE(p->currentConversation(), nullptr);

    // A selected message row turns the view to it.
    surface->scrolls.clear();
    select(p->treeViewSMS, 2);
    EXPECT_EQ(p->selectedMessages().size(), 1);
    // The surface is told to scroll to the element named "sms_" followed by the message's rowid.
    EXPECT_EQ(surface->scrolls, QStringList{QStringLiteral("sms_%1").arg(p->selectedMessages().first()->rowid)});
    p->clearMessages();
    // Clearing empties the list and resets both labels.
    EXPECT_EQ(p->lbCount->text(), "Total: 0");
    EXPECT_EQ(p->lbConversation->text(), "All Messages");
    contacttest::grab(p.get(), "messages-local.png");
}

TEST_F(MessagesPage, SortingByDateOnly) {
    auto p = page(localNode);
    QHeaderView* header = p->treeViewSMS->header();
    // Descending on the date column reverses the order: 5000 first, 1000 last.
    header->setSortIndicator(0, Qt::DescendingOrder);
    EXPECT_EQ(shownTexts(*p),
              (QStringList{"bob is newest", "group hi", "imessage ann", "reply to Ann", "hello from ann"}));
    EXPECT_EQ(p->lbCount->text(), "Total: 5");
    // Another column puts the indicator back on the date, ascending.
    header->setSortIndicator(3, Qt::DescendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shownTexts(*p).first(), "hello from ann");
}

TEST_F(MessagesPage, SearchesWrapAroundAndReportMisses) {
    auto p = page(localNode);
    struct Case {
        const char* keyword;
        int currentRow;  // before the search; -1 none
        int foundRow;    // -1: not found
    };
    // The message search ignores case, trims the keyword, starts after the current row and wraps
    // around. For example, "ann" from row 2 finds nothing in rows 3 and 4 and wraps to row 0.
    // "hello" from row 0 wraps all the way back to row 0.
    for (const Case& c : {Case{"ANN", -1, 0}, Case{"ann", 0, 1}, Case{"ann", 2, 0}, Case{"  newest ", -1, 4},
                          Case{"hello", 0, 0}, Case{"zzz", 1, -1}}) {
        SCOPED_TRACE(c.keyword);
        boxes.shown.clear();
        p->treeViewSMS->setCurrentIndex(c.currentRow < 0 ? QModelIndex() : p->smsModel.rowIndex(c.currentRow));
        p->txtSMSKeyword->setText(c.keyword);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Pressing Return in the keyword field runs the message search.
        QCoreApplication::sendEvent(p->txtSMSKeyword, &enter);
        if (c.foundRow >= 0) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            EXPECT_EQ(p->treeViewSMS->currentIndex().row(), c.foundRow);
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, "Find no Message with keyword zzz.");
        }
    }
    // The conversation search matches row 0 (+15550002) and row 1 (the group). Starting from row
    // 1, it wraps back to row 0.
    for (const Case& c : {Case{"5550002", -1, 0}, Case{"5550002", 0, 1}, Case{"5550002", 1, 0}, Case{"nobody", -1, -1}}) {
        SCOPED_TRACE(c.keyword);
        boxes.shown.clear();
        p->listHandle->setCurrentIndex(c.currentRow < 0 ? QModelIndex() : p->handleModel.index(c.currentRow, 0));
        p->txtHandleKeyword->setText(c.keyword);
        p->btnSearchHandle->pressed();
        if (c.foundRow >= 0) {
            EXPECT_EQ(p->listHandle->currentIndex().row(), c.foundRow);
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, "Find no contact with keyword nobody.");
        }
    }
    // An empty list has nothing to search; an empty keyword does nothing.
    p->clearMessages();
    boxes.shown.clear();
    // A blank keyword does nothing, even on an empty list. A real keyword on an empty list reports
    // the empty list rather than a miss.
    p->txtSMSKeyword->setText(" ");
    p->btnSearchSMS->pressed();
    EXPECT_TRUE(boxes.shown.isEmpty());
    p->txtSMSKeyword->setText("x");
    p->btnSearchSMS->pressed();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "Can't find any Message.");
}

TEST_F(MessagesPage, ResizeSharesWidthAndHeight) {
    auto p = page(localNode);
    p->show();
    for (const QSize& size : {QSize(1000, 600), QSize(887, 631)}) {
        p->resize(size);
        QCoreApplication::processEvents();
        const QList<int> across = p->splitter_2->sizes();
        const QList<int> down = p->splitter->sizes();
        const int w = size.width();
        const int h = size.height();
        // The splitters keep the shares up to their 2-pixel handles.
        EXPECT_NEAR(across[0], int(w * 0.4), 3);
        EXPECT_NEAR(down[0], int(h * 0.3), 3);
        // m is 60% of the width less 23, and the first three columns get 20%, 10% and 20% of it,
        // truncated. For a width of 1000: m = 577, giving 115, 57 and 115. For 887: m = 509,
        // giving 101, 50 and 101.
        const int m = int(w * 0.6 - 23);
        QHeaderView* header = p->treeViewSMS->header();
        EXPECT_EQ(header->sectionSize(0), int(m * 0.2));
        EXPECT_EQ(header->sectionSize(1), int(m * 0.1));
        EXPECT_EQ(header->sectionSize(2), int(m * 0.2));
    }
}

TEST_F(MessagesPage, NoDatabaseFileShowsNothing) {
    // A folder with no database shows an empty page and no error box.
    QTemporaryDir empty;
    auto* node = tree.addLocalDbNode(QDir(empty.path()), {});
    auto p = page(node);
    EXPECT_EQ(p->lbCount->text(), "Total: 0");
    EXPECT_EQ(p->handleModel.rowCount(), 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(MessagesPage, StoredDevicesAreReadFromTheirOwnFolders) {
    AndroidDevice phone;
    phone.serial = phone.uid = "stored-phone";
    phone.virtualFolder = localDb;
    IOSDevice iphone;
    iphone.uniqueDeviceId = "stored-iphone";
    iphone.offlineFolder = localDb;
    // Their caches hold something else, which must not show.
    for (const QDir& cache : {phone.cacheDir(), iphone.cacheDir()}) {
        smsdb::Writer w{cache};
        w.message(w.chat("c", {"+1999"}), "+1999", 1, "from the cache");
    }
    for (AbsTreeItemModel::_ItemNode* node :
         {static_cast<AbsTreeItemModel::_ItemNode*>(tree.addAndroidDeviceNode(phone)), static_cast<AbsTreeItemModel::_ItemNode*>(tree.addIOSDeviceNode(iphone))}) {
        auto p = page(node);
        EXPECT_EQ(p->lbCount->text(), "Total: 5");
        EXPECT_FALSE(shownTexts(*p).contains("from the cache"));
        EXPECT_TRUE(prompts.dialogs.isEmpty());
    }
}

TEST_F(MessagesPage, ConnectedAndroidLoadsOncePerRunAndAgainAfterACancel) {
    androidtest::useFreeServicePorts();
    // The simulated companion app serves the phone over wifi on localhost, on the port that start
    // returns.
    SimCompanionApp sim(testutil::sourcePath("tools/android/sample"));
    AndroidDevice phone;
    phone.wifi = true;
    phone.host = "127.0.0.1";
    phone.port = sim.start();
    phone.uid = "sim-messages-page";
    auto* node = tree.addAndroidDeviceNode(phone);

    // The progress dialog cancels itself as soon as its event loop starts, so the load never
    // completes and lastLoad stays invalid.
    prompts.answer("ProgressForm", [](QDialog& d) {
        QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("btnCancel")->click(); });
        return d.exec();
    });
    page(node);
    EXPECT_FALSE(sources.session(node)->lastLoad(NodeMessages).isValid());

    // A fresh script with no answers lets dialogs run unchanged while still recording them. The
    // second visit loads and shows one dialog. The third reuses that load: no new dialog and the
    // same count.
    PromptScript plain;  // dialogs run as they are
    auto p = page(node);
    EXPECT_TRUE(sources.session(node)->lastLoad(NodeMessages).isValid());
    EXPECT_EQ(plain.dialogs.size(), 1);
    const QString count = p->lbCount->text();
    EXPECT_NE(count, "Total: 0");
    auto again = page(node);
    EXPECT_EQ(plain.dialogs.size(), 1) << "loaded once per run";
    EXPECT_EQ(again->lbCount->text(), count);
}

}  // namespace
