// The seams every data page uses: transfer targets, action lists and the
// scripted prompts.
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/PageActions.h"
#include "ui/pagebase/PageSource.h"

#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Commands whose runs record what ran and on which rows.
struct Recorder {
    QStringList ran;
    std::function<void(Rows)> as(const char* what) {
        return [this, what](Rows rows) {
            static const char* const kRows[] = {"selected", "selectedOrAll", "all"};
            ran.append(QLatin1String(what) + QLatin1Char(':') + QLatin1String(kRows[int(rows)]));
        };
    }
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
    PageSources sources{&model};
    AbsTreeItemModel::_ItemNode* ios1;
    AbsTreeItemModel::_ItemNode* ios2;
    AbsTreeItemModel::_ItemNode* iosStored;
    AbsTreeItemModel::_ItemNode* android1;
    AbsTreeItemModel::_ItemNode* androidStored;
    AbsTreeItemModel::_ItemNode* localDb;
    Tree() {
        ios1 = model.addIOSDeviceNode(iphone("U1", "First", true));
        androidStored = model.addAndroidDeviceNode(phone("A9", "Stored", false));
        iosStored = model.addIOSDeviceNode(iphone("U9", "Kept", false));
        ios2 = model.addIOSDeviceNode(iphone("U2", "Second", true));
        android1 = model.addAndroidDeviceNode(phone("A1", "Pixel", true));
        localDb = model.addLocalDbNode(QDir(QStringLiteral("Home")), {});
    }
};

QStringList names(const QList<PageSource>& targets) {
    QStringList out;
    for (const PageSource& t : targets)
        out.append(t.deviceName());
    return out;
}

TEST(TransferTargets, ConnectedDevicesOfTheKindWithoutSourceOrStoredOnes) {
    Tree t;
    using Kind = PageSource::Kind;
    struct Case {
        const char* name;
        Kind kind;
        AbsTreeItemModel::_ItemNode* source;
        QStringList expected;
    } cases[] = {
        {"iPhones for an Android source", Kind::IOS, t.android1, {"First", "Second"}},
        {"iPhones for a local database", Kind::IOS, t.localDb, {"First", "Second"}},
        {"the other iPhone for an iPhone", Kind::IOS, t.ios1, {"Second"}},
        {"stored iPhone as source", Kind::IOS, t.iosStored, {"First", "Second"}},
        {"Android phones for an iPhone", Kind::Android, t.ios2, {"Pixel"}},
        {"no other Android phone", Kind::Android, t.android1, {}},
    };
    for (const Case& c : cases) {
        const PageSource source = t.sources.of(c.source);
        EXPECT_EQ(names(source.targets(c.kind)), c.expected) << c.name;
        EXPECT_EQ(source.hasTarget(c.kind), !c.expected.isEmpty()) << c.name;
    }
}

TEST(TransferTargets, OnlyStoredDevicesEnableNothing) {
    ItemModelMain model;
    PageSources sources(&model);
    model.addIOSDeviceNode(iphone("U9", "Kept", false));
    const PageSource local = sources.of(model.addLocalDbNode(QDir(QStringLiteral("Home")), {}));
    EXPECT_FALSE(local.hasTarget(PageSource::Kind::IOS));
    EXPECT_TRUE(local.anyDevice(PageSource::Kind::IOS)) << "a stored iPhone is still a device in the tree";
}

TEST(TransferTargets, ChooserPreselectsTheOnlyEntryAndReturnsItsNode) {
    Tree t;
    PromptScript prompts;
    int offered = -1, current = -2;
    QStringList icons;
    prompts.answer("DataSourceSelForm", [&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>();
        offered = combo->count();
        current = combo->currentIndex();
        const auto picture = [](const QIcon& icon) { return icon.pixmap(18, 18).toImage(); };
        for (int i = 0; i < offered; ++i) {
            const QImage shown = picture(combo->itemIcon(i));
            icons << (shown.isNull()                                             ? "none"
                      : shown == picture(QIcon(":res/icons/iphone.png"))  ? "iphone"
                      : shown == picture(QIcon(":res/icons/android.png")) ? "android"
                                                                           : "other");
        }
        return int(QDialog::Accepted);
    });
    const std::optional<PageSource> chosen = t.sources.of(t.ios1).chooseTarget(nullptr, PageSource::Kind::IOS);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->ios()->uniqueDeviceId, "U2");
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(t.sources.of(t.localDb).chooseTarget(nullptr, PageSource::Kind::IOS))
        << "two entries: none preselected, so an accepted dialog returns nothing chosen";
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(current, -1);
    EXPECT_TRUE(t.sources.of(t.ios1).chooseTarget(nullptr, PageSource::Kind::Android));
    EXPECT_EQ(icons, (QStringList{"iphone", "iphone", "iphone", "android"})) << "each entry shows its kind's picture";
}

TEST(PageSources, OneSessionPerDeviceNodeForAsLongAsItIsInTheTree) {
    Tree t;
    const PageSource first = t.sources.of(t.ios1);
    ASSERT_TRUE(first.session());
    first.session()->setLoaded(NodeNotes);
    EXPECT_EQ(t.sources.of(t.ios1).session(), first.session()) << "every page of the device shares it";
    EXPECT_NE(t.sources.of(t.ios2).session(), first.session());
    EXPECT_EQ(t.sources.of(t.localDb).session(), nullptr);

    t.sources.forgetLoads();
    EXPECT_TRUE(first.session()->lastLoad(NodeNotes).isNull()) << "the caches were cleared";
    first.session()->setLoaded(NodeNotes);
    t.model.removeNode(t.ios1);
    EXPECT_TRUE(first.session()->lastLoad(NodeNotes).isValid()) << "a page built before keeps its session";
    auto* again = t.model.addIOSDeviceNode(iphone("U1", "First", true));
    const PageSource next = t.sources.of(again);
    EXPECT_TRUE(next.session()->lastLoad(NodeNotes).isNull()) << "the device arrived again: a fresh start";
    EXPECT_EQ(next.ios()->deviceName, "First");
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
        const QList<PageAction> entries = entriesAt(r.commands(), c.place);
        EXPECT_EQ(names(entries), c.entries);
        for (const PageAction& e : entries)
            e.run();
        EXPECT_EQ(r.ran, c.ran);
    }
}

TEST(PageActions, AnyEntryRunsByNameOfferedOrNot) {
    Recorder r;
    EXPECT_TRUE(runEntry(r.commands(), "miHidden"));
    EXPECT_TRUE(runEntry(r.commands(), QStringLiteral("miToolbarSend"))) << "disabled, as a direct call";
    EXPECT_FALSE(runEntry(r.commands(), "miNone"));
    EXPECT_EQ(r.ran, (QStringList{"hidden:selected", "send:selectedOrAll"}));
}

TEST(PageActions, BuildsNamedEnabledActionsThatRunTheirEntryWhileTheContextLives) {
    Recorder r;
    QObject parent;
    auto* context = new QObject;
    const QList<QAction*> actions = buildPageActions(entriesAt(r.commands(), Place::Toolbar), context, &parent);
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), "miToolbarPrint");
    EXPECT_EQ(actions[1]->text(), "To iTunes");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[1]->icon().isNull());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_EQ(actions[0]->parent(), &parent);
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(r.ran, QStringList{"print:selectedOrAll"}) << "a disabled action runs nothing";
    delete context;
    actions[0]->trigger();
    EXPECT_EQ(r.ran.size(), 1) << "the entry ends with its context";
}

TEST(PageActions, ContextMenuRunsTheChosenEnabledEntryAndDeletesTheActions) {
    Recorder r;
    PromptScript prompts;
    prompts.menuChoice = "miAll2Itunes";
    QObject context;
    auto actions = buildPageActions(entriesAt(r.commands(), Place::Toolbar), &context, nullptr);
    QSignalSpy gone(actions[0], &QObject::destroyed);
    runContextMenu(nullptr, actions);
    EXPECT_EQ(r.ran, QStringList{"itunes:all"});
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(prompts.menus.size(), 1);
    EXPECT_EQ(prompts.menus[0], (QList<QString>{"miToolbarPrint", "miAll2Itunes", "miToolbarSend"}));

    prompts.menuChoice = "miToolbarSend";
    runContextMenu(nullptr, buildPageActions(entriesAt(r.commands(), Place::Toolbar), &context, nullptr));
    EXPECT_EQ(r.ran, QStringList{"itunes:all"}) << "a disabled entry runs nothing";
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
