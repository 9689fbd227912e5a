#pragma once
// Asks the user to pick one device (the target of a transfer) and hands back
// the opaque pointer the caller put into its entry, normally the device's
// tree node. The tree is not changed while the modal dialog runs.
#include <QDialog>
#include <QList>
#include <QString>

#include "gui/WinMovable.h"

class QComboBox;
class QLabel;
class QPushButton;

class DataSourceSelForm : public QDialog {
    Q_OBJECT
public:
    struct _SourceItem {
        QString iconPath;  // ":res/icons/iphone.png"-like resource of the entry's icon
        QString text;      // the device's name
        void* source = nullptr;  // returned when chosen; not owned
    };

    explicit DataSourceSelForm(QWidget* parent = nullptr);

    // Shows the dialog modally; the chosen entry's source, or null when the
    // user cancelled. With one item it is preselected; with more none is.
    void* selectSource(const QString& label, const QList<_SourceItem>& items);

    QLabel* lbSelDevice = nullptr;
    QComboBox* cbDevice = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

protected slots:
    void onBtnOkPressed();

private:
    WinMovable movable_;
};
