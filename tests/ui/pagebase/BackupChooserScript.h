#pragma once
// Picks a backup in LoadItunesBackupDlg as a user does: once the backups of
// the iTunes backup folder are listed (they are read on workers), row
// becomes current and Load is pressed. Returns the dialog's result, for a
// dialog handler (PromptScript) to return.
#include "ui/pagebase/LoadItunesBackupDlg.h"

#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace chooserscript {

// False when the list did not end.
inline bool waitListed(LoadItunesBackupDlg& chooser) {
    QSignalSpy listed(&chooser, &LoadItunesBackupDlg::listed);
    return !chooser.listing() || listed.wait(30000);
}

inline int loadRow(QDialog& dialog, int row = 0) {
    auto& chooser = static_cast<LoadItunesBackupDlg&>(dialog);
    EXPECT_TRUE(waitListed(chooser));
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("listBackups"));
    list->setCurrentIndex(list->model()->index(row, 0));
    chooser.btnLoadClicked();
    return chooser.result();
}

}  // namespace chooserscript
