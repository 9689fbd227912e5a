/*
 * Checks the file tree model in two ways. First, sizeText turns byte counts into whole kilobytes,
 * rounded up and grouped by thousands. Second, file items added as nodes appear as rows, and their
 * columns, roles and header text are checked. A QAbstractItemModelTester watches the model the
 * whole time and fails the test at once on any break of the item model contract. Children become
 * visible only after addFileNode and emitLayoutChanged, and removeNode and removeChildren take
 * rows away again.
 */
#include "ui/pim/ItemModelFileSys.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace modeltest;

// name becomes the instance suffix, bytes is the input and text is the expected label.
struct SizeCase {
    const char* name;
    qint64 bytes;
    const char* text;
};

class FileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSize, RoundsUpToWholeKilobytes) {
    EXPECT_EQ(ItemModelFileSys::sizeText(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

// Any remainder rounds up: 1 byte gives 1 KB and 1025 bytes gives 2 KB. 2000000000 / 1024 is
// exactly 1953125. 8 TiB / 1024 = 8589934592 lies past 32 bits, so the conversion is checked
// beyond that range.
INSTANTIATE_TEST_SUITE_P(Files, FileSize,
                         ::testing::Values(SizeCase{"empty", 0, "0 KB"}, SizeCase{"oneByte", 1, "1 KB"},
                                           SizeCase{"exactlyOne", 1024, "1 KB"}, SizeCase{"justOver", 1025, "2 KB"},
                                           SizeCase{"halfMore", 1536, "2 KB"},
                                           SizeCase{"grouped", 12345 * 1024LL, "12,345 KB"},
                                           SizeCase{"twoBillion", 2000000000, "1,953,125 KB"},
                                           SizeCase{"oneGiB", 1LL << 30, "1,048,576 KB"},
                                           SizeCase{"eightTiB", 8LL << 40, "8,589,934,592 KB"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ItemModelFileSys, ShowsItemsAppendedAndAnnounced) {
    // Column 0 shows Media although name is set to "/", as the checks below expect.
    _FileItem media(nullptr, true, QStringLiteral("/"), QStringLiteral("Media"), true, true, false);
    media.name = QStringLiteral("/");
    _FileItem apps(nullptr, true, {}, QStringLiteral("Applications"), false, false, false);
    auto* dcim = new _FileItem(&media, true, QStringLiteral("/DCIM"), {}, true, true, true);
    dcim->name = QStringLiteral("DCIM");
    dcim->time = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    media.children.append(dcim);
    auto* photo = new _FileItem(&media, false, QStringLiteral("/a.jpg"), {}, true, true, true);
    photo->name = QStringLiteral("a.jpg");
    photo->size = 1536;
    media.children.append(photo);

    ItemModelFileSys model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts layoutChanged emissions; one emitLayoutChanged call must give exactly one.
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    auto* mediaNode = model.addFileNode(nullptr, &media);
    model.addFileNode(nullptr, &apps);
    model.emitLayoutChanged();
    EXPECT_EQ(layout.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Media"));
    EXPECT_EQ(text(model, 1, 0), QStringLiteral("Applications"));
    // Adding a node leaves it not loaded; the test marks mediaNode loaded itself after adding its
    // children.
    EXPECT_FALSE(mediaNode->loaded);
    EXPECT_EQ(mediaNode->type, 1);

    auto* dcimNode = model.addFileNode(mediaNode, dcim);
    model.addFileNode(mediaNode, photo);
    mediaNode->loaded = true;
    model.emitLayoutChanged();
    const QModelIndex m = model.indexOfNode(mediaNode);
    ASSERT_EQ(model.rowCount(m), 2);
    EXPECT_EQ(text(model, 0, 0, m), QStringLiteral("DCIM"));
    // Column 1 shows the time, column 2 the kind and column 3 the size. A folder has no size text
    // and a file with no time set shows none, while 1536 bytes rounds up to 2 KB in the tool tip.
    EXPECT_EQ(text(model, 0, 1, m), QStringLiteral("1 May 2024 09:30:00"));
    EXPECT_EQ(text(model, 0, 2, m), QStringLiteral("File Folder"));
    EXPECT_EQ(text(model, 0, 3, m), QString());
    EXPECT_EQ(text(model, 1, 1, m), QString());
    EXPECT_EQ(text(model, 1, 2, m), QStringLiteral("File"));
    EXPECT_EQ(text(model, 1, 3, m, Qt::ToolTipRole), QStringLiteral("2 KB"));
    EXPECT_EQ(model.data(model.index(0, 0, m), Qt::DecorationRole).typeId(), QMetaType::QIcon);
    EXPECT_FALSE(model.index(1, 0, m).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(1, 0, m).data(Qt::SizeHintRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date modified"));

    // A deleted folder goes; then the folder is listed again after an import.
    model.removeNode(dcimNode);
    // After DCIM's row goes, a.jpg moves up to row 0.
    EXPECT_EQ(text(model, 0, 0, model.indexOfNode(mediaNode)), QStringLiteral("a.jpg"));
    // removeChildren empties the folder so it can be listed again.
    model.removeChildren(mediaNode);
    EXPECT_EQ(model.rowCount(model.indexOfNode(mediaNode)), 0);
}

}  // namespace
