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

// Commands whose runs record what ran and on which rows.
struct Recorder {
    // Each run is recorded as what:rows, for example print:selectedOrAll.
    QStringList ran;
    std::function<void(Rows)> as(const char* what) {
        return [this, what](Rows rows) {
            // Indexed by int(rows), so the order must match the Rows values: selected,
            // selectedOrAll, all.
            static const char* const kRows[] = {"selected", "selectedOrAll", "all"};
            ran.append(QLatin1String(what) + QLatin1Char(':') + QLatin1String(kRows[int(rows)]));
        };
    }
    // Print is placed in the toolbar and the row menu, itunes in the toolbar with Rows::All and in
    // the group menu, send is disabled and hidden is never offered. By the expectations below, an
    // entry without rows runs on selectedOrAll in the toolbar, on selected in the row menu and on
    // all in the group menu.
    QList<PageCommand> commands() {
        return {
            PageCommand(":res/mi_print.png", as("print"))
                .at(Place::Toolbar, "miToolbarPrint", "Print")
                .at(Place::RowMenu, "miPrint", "Print selected"),
            PageCommand("", as("itunes"))
                .at(Place::Toolbar, "miAll2Itunes", "To iTunes", Rows::All)
                .at(Place::GroupMenu, "miHandle2Itunes", "Conversation to iTunes"),
            PageCommand(":res/a2i.png", as("send")).at(Place::Toolbar, "miToolbarSend", "Send").enabledIf(false),
            PageCommand("", as("hidden")).at(Place::RowMenu, "miHidden", "Hidden").offeredIf(false),
        };
    }
};

QStringList names(const QList<PageAction>& entries) {
    QStringList out;
    for (const PageAction& e : entries)
        out << QString::fromLatin1(e.name) + (e.enabled ? "" : "(off)");
    return out;
}

// A connected iPhone has its udid as device; a stored one has no device but an offline folder.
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
    // Only a virtual folder marks an Android phone as stored; a connected one has none.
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
    // Devices are added mixed in kind and state; the expected targets keep this order among
    // connected devices of a kind, First before Second.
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

// Targets are the connected devices of the asked kind without the source; stored devices are never
// offered, and a stored source or none removes nothing.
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
        // any() must agree with entries() being non-empty in every case.
        EXPECT_EQ(transfertargets::any(t.model.devicesRoot, c.type, c.source), !c.expected.isEmpty()) << c.name;
        for (const auto& e : entries)
            EXPECT_EQ(e.iconPath, c.type == NodeIOSDevice ? ":res/icons/iphone.png" : ":res/icons/android.png") << c.name;
    }
}

TEST(TransferTargets, OnlyStoredDevicesEnableNothing) {
    ItemModelMain model;
    model.addIOSDeviceNode(iphone("U9", "Kept", false));
    // A stored device alone gives no target.
    EXPECT_FALSE(transfertargets::any(model.devicesRoot, NodeIOSDevice, nullptr));
}

// With one entry the combo starts on it and accepting returns that entry's node; with two nothing
// is current, so accepting returns nullptr.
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
    // ios1 as source leaves ios2 as the only entry.
    EXPECT_EQ(transfertargets::choose(nullptr, "pick", t.model.devicesRoot, NodeIOSDevice, t.ios1), t.ios2);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(transfertargets::choose(nullptr, "pick", t.model.devicesRoot, NodeIOSDevice, nullptr), nullptr)
        << "two entries: none preselected, so an accepted dialog returns nothing chosen";
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(current, -1);
}

TEST(PageActions, EachPlaceOffersItsEntriesInCommandOrderWithItsRows) {
    Recorder r;
    struct Case {
        Place place;
        QStringList entries;
        QStringList ran;
    } cases[] = {
        {Place::Toolbar,
         {"miToolbarPrint", "miAll2Itunes", "miToolbarSend(off)"},
         {"print:selectedOrAll", "itunes:all", "send:selectedOrAll"}},
        {Place::RowMenu, {"miPrint"}, {"print:selected"}},
        {Place::GroupMenu, {"miHandle2Itunes"}, {"itunes:all"}},
    };
    for (const Case& c : cases) {
        r.ran.clear();
        // Entries keep command order and include disabled ones, marked (off); hidden, offered
        // false, is absent from the row menu.
        const QList<PageAction> entries = entriesAt(r.commands(), c.place);
        EXPECT_EQ(names(entries), c.entries);
        for (const PageAction& e : entries)
            e.run();
        EXPECT_EQ(r.ran, c.ran);
    }
}

TEST(PageActions, AnyEntryRunsByNameOfferedOrNot) {
    Recorder r;
    // runEntry finds an entry by name across all commands, offered or enabled or not: hidden runs
    // on selected from its row menu place, send on selectedOrAll, and an unknown name gives false.
    EXPECT_TRUE(runEntry(r.commands(), "miHidden"));
    EXPECT_TRUE(runEntry(r.commands(), QStringLiteral("miToolbarSend"))) << "disabled, as a direct call";
    EXPECT_FALSE(runEntry(r.commands(), "miNone"));
    EXPECT_EQ(r.ran, (QStringList{"hidden:selected", "send:selectedOrAll"}));
}

TEST(PageActions, BuildsNamedEnabledActionsThatRunTheirEntryWhileTheContextLives) {
    Recorder r;
    QObject parent;
    // The context is made on the heap so that it can be deleted while the actions live on.
    auto* context = new QObject;
    const QList<QAction*> actions = buildPageActions(entriesAt(r.commands(), Place::Toolbar), context, &parent);
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), "miToolbarPrint");
    EXPECT_EQ(actions[1]->text(), "To iTunes");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[1]->icon().isNull());
    EXPECT_FALSE(actions[2]->isEnabled());
    // The actions belong to parent, not to context.
    EXPECT_EQ(actions[0]->parent(), &parent);
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(r.ran, QStringList{"print:selectedOrAll"}) << "a disabled action runs nothing";
    // Once the context is gone, triggering a remaining action runs nothing.
    delete context;
    actions[0]->trigger();
    EXPECT_EQ(r.ran.size(), 1) << "the entry ends with its context";
}

TEST(PageActions, ContextMenuRunsTheChosenEnabledEntryAndDeletesTheActions) {
    Recorder r;
    PromptScript prompts;
    // The script picks the menu entry by object name.
    prompts.menuChoice = "miAll2Itunes";
    QObject context;
    auto actions = buildPageActions(entriesAt(r.commands(), Place::Toolbar), &context, nullptr);
    // The watched action is not the chosen one, so its deletion shows that every action of the
    // menu is deleted after the run.
    QSignalSpy gone(actions[0], &QObject::destroyed);
    runContextMenu(nullptr, actions);
    EXPECT_EQ(r.ran, QStringList{"itunes:all"});
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(prompts.menus.size(), 1);
    // The recorded menu lists all entries shown, the disabled send included.
    EXPECT_EQ(prompts.menus[0], (QList<QString>{"miToolbarPrint", "miAll2Itunes", "miToolbarSend"}));

    prompts.menuChoice = "miToolbarSend";
    runContextMenu(nullptr, buildPageActions(entriesAt(r.commands(), Place::Toolbar), &context, nullptr));
    EXPECT_EQ(r.ran, QStringList{"itunes:all"}) << "a disabled entry runs nothing";
    // An empty list shows no menu, so no menu is recorded.
    runContextMenu(nullptr, {});
    EXPECT_EQ(prompts.menus.size(), 2) << "no menu for no entries";
}

TEST(Prompts, FileQuestionsGoToTheHandler) {
    PromptScript prompts;
    // Scripted answers go to file questions in order; the first question gets this path and
    // filter.
    prompts.fileAnswers = {{"/tmp/x.csv", "CSV Files(*.csv)"}};
    QString filter;
    EXPECT_EQ(askSaveFileName(nullptr, "", "/home/u/contacts", "A;;CSV Files(*.csv)", &filter), "/tmp/x.csv");
    EXPECT_EQ(filter, "CSV Files(*.csv)");
    // An unscripted question returns an empty path and clears the filter.
    EXPECT_EQ(askOpenFileName(nullptr, "", "/home/u", "A", &filter), "") << "unscripted: cancelled";
    EXPECT_EQ(filter, "");
    EXPECT_EQ(askExistingDirectory(nullptr, "", "/home"), "");
    // Every question is recorded with its kind and start folder, the unanswered ones too.
    ASSERT_EQ(prompts.fileRequests.size(), 3);
    EXPECT_EQ(prompts.fileRequests[0].kind, FileRequest::SaveFile);
    EXPECT_EQ(prompts.fileRequests[0].dir, "/home/u/contacts");
    EXPECT_EQ(prompts.fileRequests[2].kind, FileRequest::Folder);
}

}  // namespace
