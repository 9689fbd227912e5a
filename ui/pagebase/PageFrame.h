#pragma once
// The frame most data pages are built in: the page's margin-free layout
// "verticalLayout_2" holding one focusable "widget", whose own margin-free
// layout the page fills, often with one list over a count line.
#include <utility>

class MyTreeView;
class QLabel;
class QLineEdit;
class QString;
class QToolButton;
class QVBoxLayout;
class QWidget;

struct PageBody {
    QWidget* widget;
    QVBoxLayout* layout;
};
PageBody buildPageBody(QWidget* page, const char* layoutName = "verticalLayout");

// A borderless list of rows with several selectable at once, named name.
MyTreeView* newPageList(QWidget* parent, const char* name, int indentation);

// The body most list pages have: the frame above holding the list named
// listName over the count line "lbCount" (initial text countText, aligned
// right and centred vertically). The page sizes the list's columns itself,
// so the last one does not stretch. The list and the label, for the page's
// members.
std::pair<MyTreeView*, QLabel*> buildListPageBody(QWidget* page, const char* listName, int indentation,
                                                  const QString& countText);

// A search row for parent: a line edit and its search button side by side,
// the row no higher than they are.
QWidget* newSearchRow(QWidget* parent, QLineEdit*& edit, QToolButton*& button);
