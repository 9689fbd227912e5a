// The seams every data page uses: transfer targets, action lists and the
// scripted prompts.
#include "ui/pagebase/PageActions.h"
#include "ui/pagebase/TransferTargets.h"

#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "shell/ItemModelMain.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList ran;
public slots:
    void miOne() { ran.append(QStringLiteral("miOne")); }
    void miTwo() { ran.append(QStringLiteral("miTwo")); }
};

IOSDevice iphone(const QString& udid, const QString& name, bool connected) {
    IOSDevice d;
    d.uniqueDeviceId = udid;
    d.deviceName = name;
    if (connected)
        d.device = udid;
    else
        d.offlineFolder = QStringLiteral("stored-") + udid;
    return d;
}

AndroidDevice phone(const QString& uid, const QString& model, bool connected) {
    AndroidDevice d;
    d.uid = uid;
    d.serial = uid;
    d.model = model;
    if (!connected)
        d.virtualFolder = QStringLiteral("stored-") + uid;
    return d;
}

struct Tree {
    ItemModelMain model;
    AbsTreeItemModel::_ItemNode* ios1;
    AbsTreeItemModel::_ItemNode* ios2;
    AbsTreeItemModel::_ItemNode* iosStored;
    AbsTreeItemModel::_ItemNode* android1;
    AbsTreeItemModel::_ItemNode* androidStored;
    Tree() {
        ios1 = model.addIOSDeviceNode(iphone("U1", "First", true));
        androidStored = model.addAndroidDeviceNode(phone("A9", "Stored", false));
        iosStored = model.addIOSDeviceNode(iphone("U9", "Kept", false));
        ios2 = model.addIOSDeviceNode(iphone("U2", "Second", true));
        android1 = model.addAndroidDeviceNode(phone("A1", "Pixel", true));
    }
};

QStringList texts(const QList<DataSourceSelForm::_SourceItem>& items) {
    QStringList out;
    for (const auto& i : items)
        out.append(i.text);
    return out;
}

TEST(TransferTargets, ConnectedDevicesOfTheKindWithoutSourceOrStoredOnes) {
    Tree t;
    struct Case {
        const char* name;
        int type;
        AbsTreeItemModel::_ItemNode* source;
        QStringList expected;
    } cases[] = {
        {"iPhones for an Android source", NodeIOSDevice, t.android1, {"First", "Second"}},
        {"iPhones for a local database", NodeIOSDevice, nullptr, {"First", "Second"}},
        {"the other iPhone for an iPhone", NodeIOSDevice, t.ios1, {"Second"}},
        {"stored iPhone as source", NodeIOSDevice, t.iosStored, {"First", "Second"}},
        {"Android phones for an iPhone", NodeAndroidDevice, t.ios2, {"Pixel"}},
        {"no other Android phone", NodeAndroidDevice, t.android1, {}},
    };
    for (const Case& c : cases) {
        auto entries = transfertargets::entries(t.model.devicesRoot, c.type, c.source);
        EXPECT_EQ(texts(entries), c.expected) << c.name;
        EXPECT_EQ(transfertargets::any(t.model.devicesRoot, c.type, c.source), !c.expected.isEmpty()) << c.name;
        for (const auto& e : entries)
            EXPECT_EQ(e.iconPath, c.type == NodeIOSDevice ? ":res/icons/iphone.png" : ":res/icons/android.png") << c.name;
    }
}

TEST(TransferTargets, OnlyStoredDevicesEnableNothing) {
    ItemModelMain model;
    model.addIOSDeviceNode(iphone("U9", "Kept", false));
    EXPECT_FALSE(transfertargets::any(model.devicesRoot, NodeIOSDevice, nullptr));
}

TEST(TransferTargets, ChooserPreselectsTheOnlyEntryAndReturnsItsNode) {
    Tree t;
    PromptScript prompts;
    int offered = -1, current = -2;
    prompts.answer("DataSourceSelForm", [&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>();
        offered = combo->count();
        current = combo->currentIndex();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(transfertargets::choose(nullptr, "pick", t.model.devicesRoot, NodeIOSDevice, t.ios1), t.ios2);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(transfertargets::choose(nullptr, "pick", t.model.devicesRoot, NodeIOSDevice, nullptr), nullptr)
        << "two entries: none preselected, so an accepted dialog returns nothing chosen";
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(current, -1);
}

TEST(PageActions, BuildsNamedEnabledActionsThatRunTheirSlot) {
    Receiver r;
    auto actions = buildPageActions(
        {{":res/mi_print.png", "One", "miOne", &Receiver::miOne}, {":res/a2i.png", "Two", "miTwo", &Receiver::miTwo, false}},
        &r, &r);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), "miOne");
    EXPECT_EQ(actions[1]->text(), "Two");
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_EQ(actions[0]->parent(), &r);
    actions[0]->trigger();
    EXPECT_EQ(r.ran, QStringList{"miOne"});
}

TEST(PageActions, ContextMenuRunsTheChosenEnabledEntryAndDeletesTheActions) {
    Receiver r;
    PromptScript prompts;
    prompts.menuChoice = "miTwo";
    auto actions =
        buildPageActions({{"", "One", "miOne", &Receiver::miOne}, {"", "Two", "miTwo", &Receiver::miTwo}}, &r, nullptr);
    QSignalSpy gone(actions[0], &QObject::destroyed);
    runContextMenu(nullptr, actions);
    EXPECT_EQ(r.ran, QStringList{"miTwo"});
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(prompts.menus.size(), 1);
    EXPECT_EQ(prompts.menus[0], (QList<QString>{"miOne", "miTwo"}));

    prompts.menuChoice = "miOne";
    runContextMenu(nullptr, buildPageActions({{"", "One", "miOne", &Receiver::miOne, false}}, &r, nullptr));
    EXPECT_EQ(r.ran, QStringList{"miTwo"}) << "a disabled entry runs nothing";
    runContextMenu(nullptr, {});
    EXPECT_EQ(prompts.menus.size(), 2) << "no menu for no entries";
}

TEST(Prompts, FileQuestionsGoToTheHandler) {
    PromptScript prompts;
    prompts.fileAnswers = {{"/tmp/x.csv", "CSV Files(*.csv)"}};
    QString filter;
    EXPECT_EQ(askSaveFileName(nullptr, "", "/home/u/contacts", "A;;CSV Files(*.csv)", &filter), "/tmp/x.csv");
    EXPECT_EQ(filter, "CSV Files(*.csv)");
    EXPECT_EQ(askOpenFileName(nullptr, "", "/home/u", "A", &filter), "") << "unscripted: cancelled";
    EXPECT_EQ(filter, "");
    EXPECT_EQ(askExistingDirectory(nullptr, "", "/home"), "");
    ASSERT_EQ(prompts.fileRequests.size(), 3);
    EXPECT_EQ(prompts.fileRequests[0].kind, FileRequest::SaveFile);
    EXPECT_EQ(prompts.fileRequests[0].dir, "/home/u/contacts");
    EXPECT_EQ(prompts.fileRequests[2].kind, FileRequest::Folder);
}

}  // namespace

#include "PageSeams_test.moc"
