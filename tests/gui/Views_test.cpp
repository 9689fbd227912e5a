// MyTreeView and MyListView: their two signals, emitted before the base view's
// handling, and the text they show while their model has no rows.
#include "EmptyViewCheck.h"
#include "gui/MyListView.h"
#include "gui/MyTreeView.h"

#include "TestHelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

template <class View>
class ViewSignals : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"one", "two", "three"})
            model.appendRow(new QStandardItem(QString::fromLatin1(t)));
        view.setModel(&model);
        view.resize(200, 200);
        view.show();
    }
    QStandardItemModel model;
    View view;
};

using ViewTypes = ::testing::Types<MyTreeView, MyListView>;
TYPED_TEST_SUITE(ViewSignals, ViewTypes);

TYPED_TEST(ViewSignals, SelectionChangesAreAnnounced) {
    auto& view = this->view;
    QSignalSpy spy(&view, &TypeParam::onSelectionChanged);
    view.selectionModel()->select(this->model.index(1, 0), QItemSelectionModel::Select);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy[0][0].template value<QItemSelection>().contains(this->model.index(1, 0)));
    view.clearSelection();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy[1][0].template value<QItemSelection>().isEmpty());
    EXPECT_TRUE(spy[1][1].template value<QItemSelection>().contains(this->model.index(1, 0)));
    view.selectionModel()->select(this->model.index(2, 0), QItemSelectionModel::Select);
    this->model.removeRow(2);
    EXPECT_TRUE(spy.last()[0].template value<QItemSelection>().isEmpty());
}

TYPED_TEST(ViewSignals, ContextMenuRequestsAreAnnouncedFromMouseAndKeyboard) {
    auto& view = this->view;
    QSignalSpy spy(&view, &TypeParam::createContextMenu);
    // A right click goes to the viewport, below the rows here; the menu key
    // to the focused view itself.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(150, 190), view.viewport()->mapToGlobal(QPoint(150, 190)));
    QApplication::sendEvent(view.viewport(), &mouse);
    EXPECT_EQ(spy.count(), 1);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&view, &keyboard);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(keyboard.isAccepted());
}

TYPED_TEST(ViewSignals, AnEmptyModelIsSaidToBeEmpty) {
    auto& view = this->view;
    EXPECT_FALSE(showsEmptyViewText(view));
    this->model.removeRows(0, this->model.rowCount());
    EXPECT_TRUE(showsEmptyViewText(view));
    this->model.appendRow(new QStandardItem(QStringLiteral("back")));
    EXPECT_FALSE(showsEmptyViewText(view));
    // A view that has no model yet shows nothing.
    TypeParam bare;
    bare.resize(200, 200);
    EXPECT_FALSE(showsEmptyViewText(bare));
}

}  // namespace
