#pragma once
// The start page: product picture, name and version, shown at start and
// whenever no data page is selected. No actions.
#include "ui/pagebase/AbsMainForm.h"

class QLabel;

class GetStartForm : public AbsMainForm {
    Q_OBJECT
public:
    explicit GetStartForm(QWidget* parent = nullptr);

    QLabel* lbProduct = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* label_5 = nullptr;

    // The product label's rich text for a (translated) product name: the brand
    // word in 16 pt above the rest in 22 pt.
    static QString productLabelText(const QString& productName);
};
