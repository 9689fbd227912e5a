#pragma once
// The page of a local database node: its name, the number of stored items
// of each kind and its folder as a link. No actions.
#include "ui/pagebase/AbsMainForm.h"

#include <QDir>

#include <array>

class QLabel;

class LocalDbDescForm : public AbsMainForm {
    Q_OBJECT
public:
    // counts in the order messages, contacts, calendar events, notes,
    // bookmarks, call history entries, playlists.
    LocalDbDescForm(const QDir& dir, const std::array<qint64, 7>& counts, QWidget* parent = nullptr);

    QLabel* lbDbName = nullptr;
    QWidget* infoArea = nullptr;
    QLabel* lbPath = nullptr;
    // The seven count labels in the constructor's order.
    std::array<QLabel*, 7> countLabels{};

public slots:
    void openDbFolder(const QString& path);
};
