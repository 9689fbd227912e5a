/*
 * Builds the common page frame: buildPageBody nests a focusable "widget" inside the page's
 * margin-free layout and returns it with its own layout, which buildListPageBody fills with a list
 * over a count label. newPageList and newSearchRow make the pieces that pages place themselves.
 */
#include "PageFrame.h"

#include "gui/MyTreeView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Zero spacing and zero margins, so children sit edge to edge; both levels of the frame use this.
QVBoxLayout* flatLayout(QWidget* owner, const char* name) {
    auto* layout = new QVBoxLayout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

PageBody buildPageBody(QWidget* page, const char* layoutName) {
    QVBoxLayout* pageLayout = flatLayout(page, "verticalLayout_2");
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("widget"));
    // WheelFocus lets the body take focus by tab, click or wheel.
    body->setFocusPolicy(Qt::WheelFocus);
    pageLayout->addWidget(body);
    return {body, flatLayout(body, layoutName)};
}

MyTreeView* newPageList(QWidget* parent, const char* name, int indentation) {
    auto* list = new MyTreeView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setStyleSheet(QStringLiteral("border:none;"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIndentation(indentation);
    return list;
}

std::pair<MyTreeView*, QLabel*> buildListPageBody(QWidget* page, const char* listName, int indentation,
                                                  const QString& countText) {
    // Uses the default layout name "verticalLayout".
    const auto [body, layout] = buildPageBody(page);
    MyTreeView* list = newPageList(body, listName, indentation);
    // Off because the pages size the columns themselves.
    list->header()->setStretchLastSection(false);
    auto* count = new QLabel(countText, body);
    count->setObjectName(QStringLiteral("lbCount"));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(list);
    layout->addWidget(count);
    return {list, count};
}

QWidget* newSearchRow(QWidget* parent, QLineEdit*& edit, QToolButton*& button) {
    auto* row = new QWidget(parent);
    // Fixed vertical policy keeps the row no taller than its edit and button.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    button = new QToolButton(row);
    button->setIcon(QIcon(QStringLiteral(":/res/search.png")));
    button->setText(QStringLiteral("..."));
    layout->addWidget(edit);
    layout->addWidget(button);
    return row;
}
