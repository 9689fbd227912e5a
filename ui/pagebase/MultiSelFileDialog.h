#pragma once
// A file dialog (the toolkit's own) in which several files and folders can be
// selected at once; accepting returns all of them from selectedFiles().
#include <QFileDialog>

class MultiSelFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit MultiSelFileDialog(QWidget* parent = nullptr);

public slots:
    // Closes the dialog as accepted, bypassing QFileDialog::accept(), which
    // would refuse a mixed selection or enter a selected folder.
    void go();
};
