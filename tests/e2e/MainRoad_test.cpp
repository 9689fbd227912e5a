// The main road end to end, offscreen: the main window with its real services,
// the simulated phone on loopback (reached through the Wi-Fi dialog), the
// simulated iPhone behind a simulated usbmuxd (reached through the real
// backend) and the fake backup tool as a program. The pages' own tool-bar
// transfers carry the phone's messages and calls onto the iPhone; choosers,
// progress dialogs and questions are answered through the page seams and the
// message-box handler. A PNG of the window is saved at each step.
#include "AndroidTestSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "SimCompanionApp.h"
#include "TestHelpers.h"
#include "android/AndroidDevice.h"
#include "android/simpleprotocol.h"
#include "android/workers/AndroidConnectWithWiFiThread.h"
#include "shell/AndroidWIFIForm.h"
#include "core/CallRecord.h"
#include "core/FileItem.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "ios/device/ImobiledeviceBackend.h"
#include "ios/device/mobiledevice.h"
#include "platform/VolumeProvider.h"
#include "shell/MainWindow.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"
#include "tools/ios/FakeBackupTool.h"
#include "tools/ios/SimIPhone.h"
#include "tools/ios/SimIPhoneSample.h"
#include "ui/messages/CallHistoryMainForm.h"
#include "ui/messages/SMSMainForm.h"
#include "ui/messages/WebBubbleSurface.h"
#include "ui/pim/FileSysMainForm.h"
#include "ui/pim/NotesMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>

namespace {

using Node = MainWindow::Node;

// The simulated iPhone, the fake backup tool's device folder and the backend all name the same
// device by this identifier.
const QString kUdid = QString::fromLatin1(simiphonesample::kUdid);
const QString kSmsDb = QStringLiteral("HomeDomain/Library/SMS/sms.db");
const QString kCallStore = QStringLiteral("HomeDomain/Library/CallHistoryDB/CallHistory.storedata");

// Hands the program the fixed list that SetUp fills, so backups land in one folder inside the
// test's temporary directory.
class FakeVolumes final : public VolumeProvider {
public:
    QList<Volume> volumes;
    QList<Volume> localWritableVolumes() const override { return volumes; }
};

// Every file below folder with its SHA-1, by relative path.
QMap<QString, QByteArray> snapshot(const QDir& folder) {
    // Keys are paths relative to folder and values are hex SHA-1 digests, so comparing two
    // snapshots catches any file that was added, removed or changed, hidden files included.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder.absolutePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(folder.relativeFilePath(path),
                     QCryptographicHash::hash(testutil::readFile(path), QCryptographicHash::Sha1).toHex());
    }
    return files;
}

class MainRoad : public ::testing::Test {
protected:
    // The order matters: the sample iPhone is written into the state folder before the fake tool
    // and the simulated iPhone open it, and the usbmuxd address is set before the backend loads
    // its libraries. The window is made last so that it finds both simulators already running.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        sqliteShell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        // The database checks run the sqlite3 shell, so a machine without it skips the test
        // instead of failing it.
        if (sqliteShell.isEmpty())
            GTEST_SKIP() << "no sqlite3 shell";
        // Caches left by an earlier run are removed, so every test starts from the sample data
        // alone.
        for (const char* name : {"ios_cache", "android_cache", "local_databases", "itunes_cache", "backup_extract"})
            removeDirRecursively(appDataDir().filePath(QString::fromLatin1(name)));
        QFile::remove(appDataDir().absoluteFilePath(QStringLiteral("__quillobarte_iosbk_temp.path")));

        // The backup tool and the iPhone share the tool's state folder.
        simiphonesample::write(QDir(state()).filePath("devices/" + kUdid));
        qputenv("QUILLOBARTE_BACKUP_TOOL", QV_FAKE_BACKUP_TOOL);
        qputenv("QUILLOBARTE_FAKE_BACKUP_STATE", state().toUtf8());
        qunsetenv("QUILLOBARTE_BACKUP_RESTORE_FLAGS");
        tool.emplace(state());
        QDir().mkpath(tmp.filePath("volume"));
        volumes.volumes = {{tmp.filePath("volume"), 100}};
        setVolumeProvider(&volumes);

        iphone = std::make_unique<SimIPhone>(state(), kUdid);
        ASSERT_TRUE(iphone->isListening());
        // The previous value is kept so that TearDown can restore it or unset it.
        previousMux = qgetenv("USBMUXD_SOCKET_ADDRESS");
        qputenv("USBMUXD_SOCKET_ADDRESS", iphone->socketAddress());
        mobiledevice_install_backend(std::make_shared<ImobiledeviceBackend>());
        QString message;
        ASSERT_TRUE(mobiledevice_load_libraries(message)) << message.toStdString();
        // As the program does: an iPhone the tool restored restarts.
        QObject::connect(&restarts, &QTimer::timeout, [this] { restartCount += iphone->checkRestarts(); });
        restarts.start(50);

        androidtest::useFreeServicePorts();
        phone = std::make_unique<SimCompanionApp>(QStringLiteral(QV_ANDROID_SAMPLE));
        const quint16 port = phone->start();
        ASSERT_NE(port, 0);
        androidconn_testing::setWifiControlPort(port);

        // Each data-source chooser is accepted as shown.
        prompts.answer("DataSourceSelForm", [](QDialog&) { return int(QDialog::Accepted); });
        // Counts each progress dialog of a run from 1. When the count reaches cancelAt, the
        // dialog's Cancel button is clicked and 0 is returned without running the dialog.
        // Otherwise the dialog runs to its end, and afterStep then gets the step number, so a case
        // can change the tool's behaviour from the next step on.
        prompts.answer("ProgressForm", [this](QDialog& d) {
            ++steps;
            if (steps == cancelAt) {
                d.findChild<QPushButton*>("btnCancel")->click();
                return 0;
            }
            const int r = d.exec();
            if (afterStep)
                afterStep(steps);
            return r;
        });

        // Both of these services are off for the test window.
        services.watchAndroid = false;
        services.checkForUpdate = false;
        window = std::make_unique<MainWindow>(nullptr, services);
        window->resize(1280, 800);
        window->show();
        // On a timeout, the texts of the boxes shown so far explain why the iPhone never appeared.
        ASSERT_TRUE(waitFor([&] { return iphoneNode() != nullptr; })) << boxTexts().join('\n').toStdString();
    }

    // The window is destroyed first, and its deferred deletions are flushed, before the backend
    // and the simulators it talks to are torn down.
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        restarts.stop();
        mobiledevice_install_backend(nullptr);
        iphone.reset();
        phone.reset();
        androidconn_testing::setWifiControlPort(AndroidDevice::kControlPort);
        simpleprotocol_testing::setPortPicker({});
        setVolumeProvider(nullptr);
        // A null value means the variable was unset before SetUp, so it is unset again rather than
        // set to empty.
        if (previousMux.isNull())
            qunsetenv("USBMUXD_SOCKET_ADDRESS");
        else
            qputenv("USBMUXD_SOCKET_ADDRESS", previousMux);
        qunsetenv("QUILLOBARTE_BACKUP_TOOL");
        qunsetenv("QUILLOBARTE_FAKE_BACKUP_STATE");
    }

    QString state() const { return tmp.filePath(QStringLiteral("backup-tool")); }
    QDir iphoneFiles() const { return tool->deviceFolder(kUdid); }

    // Polls every 20 ms until done holds or ms runs out. The final call to done decides the
    // result, so a condition met just at the deadline still counts.
    bool waitFor(const std::function<bool()>& done, int ms = testutil::kPatienceMs) {
        for (QDeadlineTimer t(ms); !done() && !t.hasExpired();)
            QTest::qWait(20);
        return done();
    }
    // Returns the first device under the tree's devices root whose type matches, or null.
    Node* deviceNode(int type) const {
        for (Node* n : window->treeModel()->devicesRoot->children)
            if (n->type == type)
                return n;
        return nullptr;
    }
    Node* iphoneNode() const { return deviceNode(NodeIOSDevice); }
    Node* androidNode() const { return deviceNode(NodeAndroidDevice); }
    // Accepts a null device, so a lookup under a missing phone yields null and the caller's
    // ASSERT_NE reports it.
    static Node* kind(Node* device, int type) {
        if (device)
            for (Node* n : device->children)
                if (n->type == type)
                    return n;
        return nullptr;
    }
    template <class Page>
    Page* open(Node* node) {
        if (!node)
            return nullptr;
        window->tree()->setCurrentIndex(window->treeModel()->indexOfNode(node));
        return qobject_cast<Page*>(window->currentPage());
    }
    // Tool-bar actions are found by their object name, which here is the slot name.
    QAction* toolbarAction(const char* slot) const {
        for (QAction* a : window->mainToolBar()->actions())
            if (a->objectName() == QLatin1String(slot))
                return a;
        return nullptr;
    }
    // Runs a page's tool-bar entry; returns the texts of the boxes it showed.
    QStringList run(const char* slot) {
        QAction* a = toolbarAction(slot);
        if (!a || !a->isEnabled())
            return {QStringLiteral("no enabled tool-bar entry ") + QLatin1String(slot)};
        const qsizetype before = boxes.shown.size();
        steps = 0;
        a->trigger();
        return boxTexts().mid(before);
    }
    // Waits until the restored iPhone has left and joined the tree again.
    bool rejoined(int restartsBefore) {
        return waitFor([&] {
            return restartCount > restartsBefore && window->pendingDeviceEvents() == 0 && iphoneNode() &&
                   !QApplication::activeModalWidget();
        });
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const ShownBox& b : boxes.shown)
            texts << b.text;
        return texts;
    }
    // miConnectWifi opens the Wi-Fi dialog modally, and the 20 ms timer fires inside its event
    // loop. On the first tick that finds the form, the timer types the loopback address and
    // presses Connect; typed keeps later ticks from pressing again.
    void connectPhone() {
        bool typed = false;
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, [&] {
            auto* form = qobject_cast<AndroidWIFIForm*>(QApplication::activeModalWidget());
            if (!form || typed)
                return;
            typed = true;
            form->findChild<QLineEdit*>(QStringLiteral("txtWifiSocket"))->setText(QStringLiteral("127.0.0.1"));
            emit form->findChild<QPushButton*>(QStringLiteral("btnConnect"))->pressed();
        });
        typist.start(20);
        window->miConnectWifi();
        typist.stop();
    }
    // Runs the sqlite3 shell read-only on a file inside the iPhone's folder and returns its
    // trimmed output, one line per row.
    QString sql(const QString& file, const QString& query) const {
        QProcess p;
        p.start(sqliteShell, {QStringLiteral("-batch"), QStringLiteral("-readonly"), iphoneFiles().filePath(file), query});
        p.waitForFinished(testutil::kPatienceMs);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Each PNG is named after the current test and the step, for example
    // CarriesThe…-01-iphone-arrived.png.
    void savePage(const QString& name) {
        QDir().mkpath(QStringLiteral(QV_E2E_PNG_DIR));
        QTest::qWait(300);  // the conversation view paints after its load
        window->grab().save(QStringLiteral(QV_E2E_PNG_DIR "/%1-%2.png")
                                .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()),
                                     name));
    }
    // The items a page shows: on the file system page the phone's top folders,
    // or the fewest entries of the iPhone's two roots (its apps and its media
    // folder); elsewhere the count the page's "Total:" label tells (-1 when
    // it has none).
    static int shownItems(QWidget* page, bool iphone) {
        // The phone's file page counts its top folders. For the iPhone, the smallest child count
        // among the roots is used, so an empty root alone gives 0; no roots at all also gives 0.
        if (auto* files = qobject_cast<FileSysMainForm*>(page)) {
            if (!iphone)
                return int(files->topItems().size());
            int fewest = files->topItems().isEmpty() ? 0 : INT_MAX;
            for (const _FileItem* root : files->topItems())
                fewest = std::min(fewest, int(root->children.size()));
            return fewest;
        }
        // Matches labels such as "Total: 12" or "Total:12" and takes the number.
        static const QRegularExpression total(QStringLiteral("^Total: ?(\\d+)$"));
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (const QRegularExpressionMatch m = total.match(label->text()); m.hasMatch())
                return m.captured(1).toInt();
        return -1;
    }
    static QStringList conversations(const SMSMainForm& page) {
        QStringList names;
        for (int r = 0; r < page.handleModel.rowCount(); ++r)
            names << page.handleModel.index(r, 0).data().toString();
        return names;
    }
    // Selects the conversation whose row text contains text; false if none.
    static bool selectConversation(SMSMainForm& page, const QString& text) {
        for (int r = 0; r < page.handleModel.rowCount(); ++r)
            if (page.handleModel.index(r, 0).data().toString().contains(text)) {
                page.listHandle->setCurrentIndex(page.handleModel.index(r, 0));
                return true;
            }
        return false;
    }
    // toHtml answers through a callback, so this waits up to the patience limit for it. It returns
    // an empty string when there is no web view or no answer arrives in time.
    static QString viewHtml(SMSMainForm& page) {
        auto* view = page.findChild<QWebEngineView*>();
        if (!view)
            return {};
        QString html;
        bool done = false;
        view->page()->toHtml([&](const QString& h) {
            html = h;
            done = true;
        });
        for (QDeadlineTimer t(testutil::kPatienceMs); !done && !t.hasExpired();)
            QTest::qWait(20);
        return html;
    }

    QTemporaryDir tmp;
    QString sqliteShell;
    std::optional<FakeBackupTool> tool;
    FakeVolumes volumes;
    std::unique_ptr<SimIPhone> iphone;
    std::unique_ptr<SimCompanionApp> phone;
    QByteArray previousMux;
    QTimer restarts;
    int restartCount = 0;

    MessageBoxRecorder boxes;
    PromptScript prompts;
    int steps = 0;
    int cancelAt = 0;
    std::function<void(int)> afterStep;

    MainWindowServices services;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainRoad, CarriesThePhonesMessagesAndCallsOntoTheIPhoneBesideItsOwn) {
    // Read before any transfer, so the rows can be looked for again after the restore.
    const QString ownMessages = sql(kSmsDb, "select guid, text, date, is_from_me from message order by ROWID");
    const QString ownCalls = sql(kCallStore, "select ZUNIQUE_ID, ZADDRESS, ZDATE, ZDURATION from ZCALLRECORD order by Z_PK");
    // The attachment's stored file name loses its first two characters and is then joined under
    // MediaDomain to find the picture's bytes on disk.
    const QByteArray picture = testutil::readFile(
        iphoneFiles().filePath("MediaDomain/" + sql(kSmsDb, "select filename from attachment").mid(2)));
    ASSERT_FALSE(picture.isEmpty());
    savePage("01-iphone-arrived");

    connectPhone();
    ASSERT_NE(androidNode(), nullptr) << boxTexts().join('\n').toStdString();
    savePage("02-phone-connected");

    // Messages under the phone: the sample's conversations.
    auto* phoneMessages = open<SMSMainForm>(kind(androidNode(), NodeMessages));
    ASSERT_NE(phoneMessages, nullptr);
    const QStringList phoneConversations = conversations(*phoneMessages);
    // The count must be 4 conversations.
    EXPECT_EQ(phoneConversations.size(), 4) << phoneConversations.join(" | ").toStdString();
    // Six messages; each MMS lists its parts as messages of their own.
    const qsizetype phoneMessageCount = phoneMessages->shownMessages().size();
    EXPECT_EQ(phoneMessageCount, 9);
    savePage("03-phone-messages");

    int restartsBefore = restartCount;
    // With the phone's messages page current, its phone-to-iPhone entry runs the backup, merge and
    // restore. The last box shows how many messages were carried over.
    QStringList shown = run("miToolbarA2I");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("IDS_SUC_RESTORE_%1_MESSAGES_TO_IOS").arg(phoneMessageCount))
        << shown.join('\n').toStdString();
    ASSERT_TRUE(rejoined(restartsBefore));
    savePage("04-messages-transferred");

    // The restored store keeps every message the iPhone had, as it had it.
    const QString afterMessages = sql(kSmsDb, "select guid, text, date, is_from_me from message order by ROWID");
    for (const QString& row : ownMessages.split('\n'))
        EXPECT_TRUE(afterMessages.contains(row)) << row.toStdString();
    // Exactly the phone's rows were added: the sample's own count plus phoneMessageCount.
    EXPECT_EQ(sql(kSmsDb, "select count(*) from message").toInt(), simiphonesample::kMessages + phoneMessageCount);
    // Each of the phone's messages (every row of it: an MMS's parts share its
    // date) is from me exactly when the phone sent it; the one-time code was received.
    struct PhoneMessage {
        qint64 unixSeconds;
        const char* fromMe;
    };
    // Dates are in Unix seconds. Subtracting kMsgEpochOffset turns each one into the store's date,
    // and group_concat(distinct is_from_me) gives a single "0" or "1" only if every row with that
    // date agrees.
    const PhoneMessage phoneSample[] = {{1357000000, "0"}, {1357000360, "1"}, {1357010000, "0"},
                                        {1357020000, "0"}, {1357030000, "1"}, {1357040000, "0"}};
    int phoneRows = 0;
    for (const PhoneMessage& m : phoneSample) {
        const QString where = QStringLiteral(" from message where date = %1").arg(m.unixSeconds - kMsgEpochOffset);
        EXPECT_EQ(sql(kSmsDb, "select group_concat(distinct is_from_me)" + where), QLatin1String(m.fromMe))
            << m.unixSeconds;
        phoneRows += sql(kSmsDb, "select count(*)" + where).toInt();
    }
    // The six dates account for all nine phone rows, so no phone row was stored under a different
    // date.
    EXPECT_EQ(phoneRows, phoneMessageCount);
    // The attachment with this guid resolves to a file whose bytes equal the picture read before
    // the transfer.
    EXPECT_EQ(testutil::readFile(iphoneFiles().filePath(
                  "MediaDomain/" + sql(kSmsDb, "select filename from attachment where guid = "
                                               "'8F1D2C3B-4A59-4687-9A0B-1C2D3E4F5A6B'")
                                       .mid(2))),
              picture);

    // Messages under the iPhone: both phones' conversations, the shared number
    // once, and the people of the iPhone's address book by name.
    auto* iphoneMessages = open<SMSMainForm>(kind(iphoneNode(), NodeMessages));
    ASSERT_NE(iphoneMessages, nullptr);
    const QStringList merged = conversations(*iphoneMessages);
    // The iPhone's 3 conversations plus the phone's 4, less the one number both share: 6 in all.
    EXPECT_EQ(merged.size(), 3 + phoneConversations.size() - 1) << merged.join(" | ").toStdString();
    EXPECT_EQ(merged.filter(QString::fromLatin1(simiphonesample::kOwnNumberName)).size(), 1)
        << merged.join(" | ").toStdString();
    ASSERT_TRUE(selectConversation(*iphoneMessages, QString::fromLatin1(simiphonesample::kSharedNumberName)))
        << merged.join(" | ").toStdString();
    QList<qint32> dates;
    QStringList texts;
    for (const _MsgMessage* m : iphoneMessages->shownMessages()) {
        dates << m->date;
        texts << m->text;
    }
    // The merged conversation must list its messages in ascending date order.
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Got a new iPhone!"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Are we still on for lunch tomorrow?"))) << texts.join(" | ").toStdString();
    savePage("05-iphone-shared-conversation");
    ASSERT_TRUE(selectConversation(*iphoneMessages, QString::fromLatin1(simiphonesample::kPictureNumber)));
    QString html;
    // The conversation view loads asynchronously, so its HTML is polled until the image element
    // and its file name appear.
    EXPECT_TRUE(waitFor([&] {
        html = viewHtml(*iphoneMessages);
        return html.contains(QStringLiteral("<img")) && html.contains(QStringLiteral("IMG_0042.JPG"));
    })) << html.left(2000).toStdString();
    savePage("06-iphone-picture");

    // Call History, the same way.
    auto* phoneCalls = open<CallHistoryMainForm>(kind(androidNode(), NodeCallHistory));
    ASSERT_NE(phoneCalls, nullptr);
    // The count must be 5 calls.
    const int phoneCallCount = phoneCalls->model.rowCount();
    EXPECT_EQ(phoneCallCount, 5);
    savePage("07-phone-calls");
    restartsBefore = restartCount;
    shown = run("miToolbarA2I");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("IDS_SUC_RESTORE_%1_CALL_HISTORY_TO_IOS").arg(phoneCallCount))
        << shown.join('\n').toStdString();
    ASSERT_TRUE(rejoined(restartsBefore));
    const QString afterCalls = sql(kCallStore, "select ZUNIQUE_ID, ZADDRESS, ZDATE, ZDURATION from ZCALLRECORD order by Z_PK");
    for (const QString& row : ownCalls.split('\n'))
        EXPECT_TRUE(afterCalls.contains(row)) << row.toStdString();
    EXPECT_EQ(sql(kCallStore, "select count(*) from ZCALLRECORD").toInt(), simiphonesample::kCalls + phoneCallCount);
    auto* iphoneCalls = open<CallHistoryMainForm>(kind(iphoneNode(), NodeCallHistory));
    ASSERT_NE(iphoneCalls, nullptr);
    // The page shows every row of the merged store.
    EXPECT_EQ(iphoneCalls->model.rowCount(), simiphonesample::kCalls + phoneCallCount);
    // Every call of a number in the iPhone's address book, its own and the
    // phone's, shows the person's name.
    const std::pair<const char*, const char*> people[] = {
        {simiphonesample::kSharedNumber, simiphonesample::kSharedNumberName},
        {simiphonesample::kOwnNumber, simiphonesample::kOwnNumberName}};
    // Comparing against a list of the same length filled with the expected name proves that every
    // matching call carries that name; the emptiness check keeps a missing number from passing
    // trivially.
    for (const auto& [number, name] : people) {
        QStringList shownNames;
        for (const _CallRecord& call : iphoneCalls->model.calls)
            if (call.address == QLatin1String(number))
                shownNames << call.person;
        EXPECT_FALSE(shownNames.isEmpty()) << number;
        EXPECT_EQ(shownNames, QStringList(shownNames.size(), QString::fromLatin1(name))) << number;
    }
    savePage("08-iphone-calls");

    // A second run of both transfers adds nothing.
    phoneMessages = open<SMSMainForm>(kind(androidNode(), NodeMessages));
    ASSERT_NE(phoneMessages, nullptr);
    restartsBefore = restartCount;
    // The messages report only has its prefix checked, because its count is the number chosen; the
    // calls report must say 0 added.
    shown = run("miToolbarA2I");
    // The message count tells the messages chosen, not those added.
    EXPECT_TRUE(shown.value(shown.size() - 1).startsWith(QStringLiteral("IDS_SUC_RESTORE_"))) << shown.join('\n').toStdString();
    ASSERT_TRUE(rejoined(restartsBefore));
    ASSERT_NE(open<CallHistoryMainForm>(kind(androidNode(), NodeCallHistory)), nullptr);
    restartsBefore = restartCount;
    shown = run("miToolbarA2I");
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("IDS_SUC_RESTORE_0_CALL_HISTORY_TO_IOS"));
    ASSERT_TRUE(rejoined(restartsBefore));
    // Counts still equal the first run's totals, so the repeated transfers added nothing.
    EXPECT_EQ(sql(kSmsDb, "select count(*) from message").toInt(), simiphonesample::kMessages + phoneMessageCount);
    EXPECT_EQ(sql(kCallStore, "select count(*) from ZCALLRECORD").toInt(), simiphonesample::kCalls + phoneCallCount);
    savePage("09-second-run");
}

// Cancel at each progress dialog of either transfer, and a restore that
// fails: the iPhone's files stay byte for byte as they were, and the window
// goes on working.
TEST_F(MainRoad, CancelOrAFailedRestoreLeavesTheIPhoneAsItWas) {
    connectPhone();
    ASSERT_NE(androidNode(), nullptr) << boxTexts().join('\n').toStdString();
    // Taken after the phone connects and before any transfer; every case below must leave the
    // folder equal to this snapshot.
    const QMap<QString, QByteArray> before = snapshot(iphoneFiles());
    ASSERT_TRUE(before.contains(kSmsDb));

    struct Case {
        const char* name;
        int page;     // NodeMessages or NodeCallHistory
        // Messages runs pass through four progress dialogs and calls runs through three, as the
        // cases list.
        int cancelAt; // the progress dialog to cancel (1 the backup); 0 none
        // afterStep switches the tool to a failing exit code once this dialog has closed, so only
        // the later steps see the failure.
        int failAfter;  // the dialog after which the tool starts failing; 0 never
    };
    const Case cases[] = {
        {"messages: cancel the backup", NodeMessages, 1, 0},
        {"messages: cancel the cache copy", NodeMessages, 2, 0},
        {"messages: cancel the merge", NodeMessages, 3, 0},
        {"messages: cancel the restore", NodeMessages, 4, 0},
        {"messages: the restore fails", NodeMessages, 0, 3},
        {"calls: cancel the backup", NodeCallHistory, 1, 0},
        {"calls: cancel the merge", NodeCallHistory, 2, 0},
        {"calls: cancel the restore", NodeCallHistory, 3, 0},
        {"calls: the restore fails", NodeCallHistory, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a tool that succeeds.
        tool->setOutput({}, {}, 0);
        ASSERT_NE(c.page == NodeMessages
                      ? static_cast<QWidget*>(open<SMSMainForm>(kind(androidNode(), NodeMessages)))
                      : static_cast<QWidget*>(open<CallHistoryMainForm>(kind(androidNode(), NodeCallHistory))),
                  nullptr);
        cancelAt = c.cancelAt;
        afterStep = [&](int step) {
            if (step == c.failAfter)
                tool->setOutput({}, "ErrorCode 1: Could not start the restore\n", 1);
        };
        const int restartsBefore = restartCount;
        const QStringList shown = run("miToolbarA2I");
        // Reset right after the run so that no later run inherits the case's cancel or failure.
        cancelAt = 0;
        afterStep = nullptr;
        EXPECT_FALSE(shown.filter(QStringLiteral("IDS_SUC_RESTORE_")).size()) << shown.join('\n').toStdString();
        // Gives the 50 ms restart timer several ticks, so an unexpected restart would show up in
        // restartCount.
        QTest::qWait(300);
        EXPECT_EQ(restartCount, restartsBefore);
        EXPECT_EQ(snapshot(iphoneFiles()), before);
        ASSERT_NE(iphoneNode(), nullptr);
    }
    savePage("after-cancels");

    // Still usable: the whole transfer runs afterwards.
    tool->setOutput({}, {}, 0);
    ASSERT_NE(open<SMSMainForm>(kind(androidNode(), NodeMessages)), nullptr);
    const int restartsBefore = restartCount;
    const QStringList shown = run("miToolbarA2I");
    EXPECT_TRUE(shown.value(shown.size() - 1).startsWith(QStringLiteral("IDS_SUC_RESTORE_"))) << shown.join('\n').toStdString();
    EXPECT_TRUE(rejoined(restartsBefore));
    EXPECT_NE(snapshot(iphoneFiles()), before);
}

}  // namespace

// Every page under both simulated phones shows the samples' items, so a
// sample or a simulated service that stops serving cannot go unnoticed.
TEST_F(MainRoad, EveryPageUnderBothSimulatedPhonesShowsItems) {
    connectPhone();
    ASSERT_NE(androidNode(), nullptr) << boxTexts().join('\n').toStdString();
    // Visits every page under the iPhone and then under the phone, expecting at least one item on
    // each and at most information boxes.
    for (Node* device : {iphoneNode(), androidNode()}) {
        ASSERT_NE(device, nullptr);
        ASSERT_FALSE(device->children.isEmpty());
        for (Node* page : device->children) {
            SCOPED_TRACE((device->text + " > " + page->text).toStdString());
            const qsizetype before = boxes.shown.size();
            window->tree()->setCurrentIndex(window->treeModel()->indexOfNode(page));
            QWidget* shown = window->currentPage();
            ASSERT_NE(shown, nullptr);
            const QString shownBoxes = boxTexts().mid(before).join('\n');
            EXPECT_GT(shownItems(shown, device == iphoneNode()), 0) << shownBoxes.toStdString();
            if (const auto* notes = qobject_cast<NotesMainForm*>(shown))
                for (const _Note& note : notes->model.notes)
                    EXPECT_TRUE(note.modified.isValid()) << note.title.toStdString();
            // A page may note what it is about to do; it reports no failure.
            for (qsizetype b = before; b < boxes.shown.size(); ++b)
                EXPECT_EQ(boxes.shown[b].icon, QMessageBox::Information) << boxes.shown[b].text.toStdString();
            // Spaces in the page title become dashes in the PNG name.
            savePage(QStringLiteral("%1-%2").arg(device == iphoneNode() ? "iphone" : "phone", page->text).replace(' ', '-'));
        }
    }
}
