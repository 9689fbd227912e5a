/*
 * Switches to the toolkit's own file dialog so that its inner views can be found and made
 * multi-select, and sends the button box's accepted signal to go instead of accept.
 */
#include "MultiSelFileDialog.h"

#include <QDialogButtonBox>
#include <QListView>
#include <QTreeView>

MultiSelFileDialog::MultiSelFileDialog(QWidget* parent) : QFileDialog(parent, QString(), QString(), QString()) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The list is found by its object name; the tree is the first QTreeView child found.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto* tree = findChild<QTreeView*>())
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        // Removes every connection from the box's accepted signal to this dialog first, so that
        // only go runs.
        disconnect(box, &QDialogButtonBox::accepted, this, nullptr);
        connect(box, &QDialogButtonBox::accepted, this, &MultiSelFileDialog::go);
    }
}

void MultiSelFileDialog::go() { QDialog::accept(); }
