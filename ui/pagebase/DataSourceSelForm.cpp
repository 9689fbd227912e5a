/*
 * A frameless dialog of fixed size. selectSource fills the combo box, runs the dialog modally and
 * turns the chosen entry's stored number back into the caller's pointer, while OK is refused as
 * long as no entry is selected.
 */
#include "DataSourceSelForm.h"

#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

DataSourceSelForm::DataSourceSelForm(QWidget* parent) : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("DataSourceSelForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    setFixedSize(421, 152);
    setWindowTitle(tr("IDS_TITLE_SELECT_ONE_DEVICE_TO_TRANSFER"));

    lbSelDevice = new QLabel(tr("IDS_TITLE_SELECT_ONE_DEVICE_TO_TRANSFER"), this);
    lbSelDevice->setGeometry(10, 20, 401, 16);
    cbDevice = new QComboBox(this);
    cbDevice->setGeometry(10, 50, 401, 22);
    cbDevice->setEditable(false);
    cbDevice->setToolTip(QString());

    auto* rowWidget = new QWidget(this);
    rowWidget->setGeometry(100, 100, 211, 25);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    btnOK = new QPushButton(tr("确定"), rowWidget);
    btnClose = new QPushButton(tr("取消"), rowWidget);
    row->addWidget(btnOK);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(btnClose);
    // pressed, not clicked: the button acts as soon as it goes down.
    connect(btnOK, &QPushButton::pressed, this, &DataSourceSelForm::onBtnOkPressed);
    connect(btnClose, &QPushButton::pressed, this, &QDialog::reject);
}

void* DataSourceSelForm::selectSource(const QString& label, const QList<_SourceItem>& items) {
    lbSelDevice->setText(label);
    for (const _SourceItem& item : items)
        cbDevice->addItem(QIcon(item.iconPath), item.text,
                          QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(item.source))));
    // With two or more items, index -1 leaves the box empty, so the user has to choose. With no
    // items OK always warns, and only cancel leaves, returning null.
    cbDevice->setCurrentIndex(items.size() == 1 ? 0 : -1);
    if (execDialog(*this) != QDialog::Accepted)
        return nullptr;
    // onBtnOkPressed has already made sure that an entry is current, so this reads the value that
    // entry was given above.
    return reinterpret_cast<void*>(static_cast<quintptr>(cbDevice->currentData(Qt::UserRole).toULongLong()));
}

void DataSourceSelForm::onBtnOkPressed() {
    if (cbDevice->currentIndex() < 0) {
        showWarningBox(tr("IDS_PLEASE_SELECT_ONE_DATASOURCE"));
        return;
    }
    accept();
}
