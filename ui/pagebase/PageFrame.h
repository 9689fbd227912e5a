#pragma once
// The frame most data pages are built in: the page's margin-free layout
// "verticalLayout_2" holding one focusable "widget", whose own margin-free
// layout the page fills, often with one list over a count line.
class MyTreeView;
class QVBoxLayout;
class QWidget;

struct PageBody {
    QWidget* widget;
    QVBoxLayout* layout;
};
PageBody buildPageBody(QWidget* page, const char* layoutName = "verticalLayout");

// A borderless list of rows with several selectable at once, named name.
MyTreeView* newPageList(QWidget* parent, const char* name, int indentation);
