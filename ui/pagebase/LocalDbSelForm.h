#pragma once
// The dialog in which the user picks the local database a backup writes
// into: an existing folder under "local_databases" or a new name. On
// confirmation the folder exists (or its creation failed, which the backup
// then reports).
#include <QDialog>
#include <QDir>

#include "gui/WinMovable.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

class LocalDbSelForm : public QDialog {
    Q_OBJECT
public:
    // proposedName goes into the edit field (not into the list) when not empty.
    explicit LocalDbSelForm(QWidget* parent = nullptr, const QString& proposedName = QString());

    // The chosen folder (absolute) after exec() returned 1; empty otherwise.
    QDir dbDir;

    // Why a trimmed name is refused: empty when acceptable, else the message.
    // Refused: empty; \ / : * ? " < > |; control characters; "." and "..".
    static QString refusal(const QString& trimmedName);
    // A source's display name made fit to propose: every run of refused
    // characters removed, then "-backup" appended.
    static QString proposedNameFor(const QString& displayName);

    QLabel* label = nullptr;
    QComboBox* cbLocalDbNames = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

private slots:
    void onBtnOkPress();

private:
    WinMovable movable_;
};
