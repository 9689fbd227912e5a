#pragma once
// The about box: product name, version, the maker's notice and web site.
// Frameless and draggable; lives for one exec().
#include <QDialog>

#include "gui/WinMovable.h"

class QGraphicsView;
class QLabel;
class QPushButton;

class AboutUsForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutUsForm(QWidget* parent = nullptr);

    QGraphicsView* picApp = nullptr;
    QLabel* lbCopyRight = nullptr;
    QLabel* lbTitle = nullptr;
    QLabel* lbProduct = nullptr;
    QPushButton* btnOK = nullptr;
    // Hidden when no web site is configured.
    QLabel* lbHomePage = nullptr;

private:
    WinMovable movable_;
};
