#include "PageFrame.h"

#include "gui/MyTreeView.h"

#include <QVBoxLayout>

namespace {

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
