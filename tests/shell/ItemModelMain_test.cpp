/*
 * Checks the main tree model: its two fixed roots, device nodes with their per-kind child nodes,
 * local database nodes whose kind labels carry counts, and the icon each node type gets. Each test
 * builds a fresh ItemModelMain watched by a fatal QAbstractItemModelTester, so every insert and
 * removal is also checked against the item model contract. The English translation is loaded once
 * for the suite, so labels compare as plain text. The tests read nodes straight from the model's
 * public tree (children, type, text) through small helpers.
 */
#include "shell/ItemModelMain.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;
using Node = AbsTreeItemModel::_ItemNode;

// One child as a (type, text) pair, so a whole child list compares in one expectation.
struct KindRow {
    int type;
    QString text;
};

// Only direct children are listed, in model order; grandchildren are not visited.
QList<KindRow> kinds(const Node* node) {
    QList<KindRow> out;
    for (const Node* c : node->children)
        out.append({c->type, c->text});
    return out;
}

// gtest finds this equality and PrintTo by argument lookup in this namespace, and uses them to
// compare KindRow lists and to print them readably on failure.
bool operator==(const KindRow& a, const KindRow& b) { return a.type == b.type && a.text == b.text; }
void PrintTo(const KindRow& k, std::ostream* os) { *os << k.type << ' ' << k.text.toStdString(); }

// Only manufacturer and model are set, and the node text joins them with a space, e.g.
// manufacturer M and model N give "M N".
AndroidDevice android(const char* manufacturer, const char* model) {
    AndroidDevice d;
    d.manufacturer = QString::fromLatin1(manufacturer);
    d.model = QString::fromLatin1(model);
    return d;
}

// Every device made here gets the same product type, so only the name tells test devices apart.
IOSDevice iphone(const char* name) {
    IOSDevice d;
    d.deviceName = QString::fromLatin1(name);
    d.productType = QStringLiteral("iPhone5,2");
    return d;
}

class DeviceTree : public ::testing::Test {
protected:
    // Loaded once for the suite, before any model is built, so root and kind labels come out in
    // English; if the load fails, the suite's setup stops.
    static void SetUpTestSuite() {
        translator = new QTranslator;
        ASSERT_TRUE(translator->load(QStringLiteral(":/en.qm")));
        QCoreApplication::installTranslator(translator);
    }
    static void TearDownTestSuite() {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // Shared by all tests; it is deleted only after it has been removed from the application.
    static inline QTranslator* translator = nullptr;

    // Declaration order matters: the tester is built after the model it watches and destroyed
    // before it.
    ItemModelMain model;
    // In Fatal mode, any contract breach the tester sees during a test fails that test at once.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DeviceTree, StartsWithTheTwoRoots) {
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Devices"));
    // Root 1 is read through the tooltip role, so the tooltip must carry the same label as the
    // display text.
    EXPECT_EQ(text(model, 1, 0, {}, Qt::ToolTipRole), QStringLiteral("Local Databases"));
    EXPECT_EQ(model.roots[0], model.devicesRoot);
    EXPECT_EQ(model.roots[1], model.localDbRoot);
    EXPECT_EQ(model.devicesRoot->type, NodeDevices);
    EXPECT_EQ(model.localDbRoot->type, NodeLocalDatabases);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);
    // Rows are 25 pixels high and have no width hint.
    EXPECT_EQ(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    EXPECT_EQ(model.devicesRoot->countChildren(NodeIOSDevice), 0);
    EXPECT_EQ(model.devicesRoot->countChildren(NodeAndroidDevice), 0);
}

TEST_F(DeviceTree, PhonesGetTheirKindNodesOnce) {
    auto* phone = model.addAndroidDeviceNode(android("Acme", "Rocket 3"));
    // The second call is deliberate: it must add nothing, or each kind would appear twice in the
    // list below.
    model.addAndroidKindNodes(phone);
    model.addAndroidKindNodes(phone);
    EXPECT_EQ(phone->text, QStringLiteral("Acme Rocket 3"));
    // Android devices get 11 kinds; unlike the iOS list below, they lack types 8, 10 and 12.
    EXPECT_EQ(kinds(phone), (QList<KindRow>{{15, "Photos"}, {17, "Music"}, {16, "Videos"}, {18, "Playlists"},
                                            {6, "Messages"}, {7, "Contacts"}, {9, "Calendar"}, {11, "Call History"},
                                            {13, "Bookmarks"}, {19, "Ringtones"}, {14, "File System"}}));
    // This device is added but never given kind nodes; it only shifts the iPhone's row and is
    // removed later.
    auto* ipad = model.addIOSDeviceNode(iphone("Kim's iPad"));
    auto* ios = model.addIOSDeviceNode(iphone("Kim's iPhone"));
    model.addIOSKindNodes(ios);
    model.addIOSKindNodes(ios);
    EXPECT_EQ(kinds(ios), (QList<KindRow>{{15, "Photos"}, {17, "Music"}, {16, "Videos"}, {18, "Playlists"},
                                          {6, "Messages"}, {7, "Contacts"}, {8, "Voicemail"}, {9, "Calendar"},
                                          {10, "Notes"}, {11, "Call History"}, {12, "Recordings"}, {13, "Bookmarks"},
                                          {19, "Ringtones"}, {14, "File System"}}));
    EXPECT_EQ(model.devicesRoot->countChildren(NodeIOSDevice), 2);
    EXPECT_EQ(model.devicesRoot->countChildren(NodeAndroidDevice), 1);
    const QModelIndex iosIndex = model.indexOfNode(ios);
    EXPECT_EQ(iosIndex.data().toString(), QStringLiteral("Kim's iPhone"));
    EXPECT_TRUE(sameImage(decoration(model, iosIndex.row(), 0, iosIndex.parent()), icon18(QStringLiteral(":/res/icons/iphone.png"))));
    // Unplug the first phone, then drop the second device's kind nodes.
    model.removeNode(phone);
    model.removeNode(ipad);
    // The iPhone was added third; once the other two are removed it is the only device and sits at
    // row 0.
    EXPECT_EQ(model.indexOfNode(ios).row(), 0);
    // Only the kind nodes go; the device node stays, as the count of one below confirms.
    model.removeChildren(ios);
    EXPECT_EQ(model.rowCount(model.indexOfNode(ios)), 0);
    EXPECT_EQ(model.devicesRoot->countChildren(NodeIOSDevice), 1);
}

TEST_F(DeviceTree, EveryNodeTypeHasItsOwnPicture) {
    model.addAndroidKindNodes(model.addAndroidDeviceNode(android("Acme", "Rocket 3")));
    model.addIOSKindNodes(model.addIOSDeviceNode(iphone("Kim's iPhone")));
    // An empty directory is enough for a database node; its kind nodes are created with zero
    // counts.
    QTemporaryDir dir;
    model.refreshLocalDbKindNodes(model.addLocalDbNode(QDir(dir.path()), {}));
    QMap<int, QImage> seen;
    // allNodes covers the roots, the devices and every kind node, so every node type present in
    // the tree gets checked.
    for (Node* n : model.allNodes()) {
        const QModelIndex i = model.indexOfNode(n);
        const QImage picture = decoration(model, i.row(), 0, i.parent());
        // Every decoration is 18 pixels wide; the failure message names the node that breaks this
        // rule.
        ASSERT_EQ(picture.width(), 18) << n->type << ' ' << n->text.toStdString();
        seen.insert(n->type, picture);
    }
    // The tree holds 19 distinct types; map keys are sorted, so the first and last keys are the
    // smallest and largest type.
    ASSERT_EQ(seen.size(), 19);
    EXPECT_EQ(seen.firstKey(), NodeDevices);
    EXPECT_EQ(seen.lastKey(), NodeRingtones);
    EXPECT_FALSE(sameImage(seen[NodePhotos], seen[NodeVideos]));
    EXPECT_FALSE(sameImage(seen[NodeDevices], seen[NodeLocalDatabases]));
}

TEST_F(DeviceTree, LocalDatabaseShowsItsCounts) {
    QTemporaryDir dir;
    auto* db = model.addLocalDbNode(QDir(dir.path()), {});
    // The node is named after the directory's last path part and has no kind nodes until it is
    // refreshed.
    EXPECT_EQ(db->text, QDir(dir.path()).dirName());
    EXPECT_TRUE(db->children.isEmpty());
    model.refreshLocalDbKindNodes(db);
    EXPECT_EQ(kinds(db), (QList<KindRow>{{6, "SMS(0)"}, {7, "Contacts(0)"}, {9, "Calendar(0)"}, {11, "Call History(0)"},
                                         {10, "Notes(0)"}, {13, "Bookmarks(0)"}, {18, "Playlists(0)"}}));
    // The first count needs more than 32 bits. The fields are not in display order: Call History,
    // shown fourth, takes the sixth value 6, and Notes takes the fourth value 4.
    db->counts = {5000000000LL, 2, 3, 4, 5, 6, 7};
    // A second refresh rewrites the labels in place; the list stays at seven rows.
    model.refreshLocalDbKindNodes(db);
    EXPECT_EQ(kinds(db), (QList<KindRow>{{6, "SMS(5000000000)"}, {7, "Contacts(2)"}, {9, "Calendar(3)"},
                                         {11, "Call History(6)"}, {10, "Notes(4)"}, {13, "Bookmarks(5)"},
                                         {18, "Playlists(7)"}}));
    model.removeNode(db);
    EXPECT_EQ(model.rowCount(model.indexOfNode(model.localDbRoot)), 0);
}

}  // namespace
