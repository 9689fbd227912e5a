/*
 * Holds two page steps: deleteInOneTransaction wraps remove in a TransactionGuard and turns any
 * std::exception into an error box, and confirmExportPath asks before replacing a file that the
 * save dialog never showed.
 */
#include "PageFlows.h"

#include "gui/MessageBoxes.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QFileInfo>

#include <exception>

bool deleteInOneTransaction(Transactional& store, const std::function<bool()>& remove) {
    try {
        TransactionGuard tx(store);
        // Returning without commit leaves the guard to roll back when it goes out of scope.
        if (!remove())
            return false;
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(e);
        return false;
    }
}

QString confirmExportPath(const QString& answer, const QString& path, const QString& question) {
    // A path equal to answer was already confirmed in the save dialog, so only a changed, existing
    // path is asked about.
    if (path != answer && QFileInfo::exists(path) &&
        !askQuestion(question.arg(QFileInfo(path).fileName())))
        return QString();
    return path;
}
