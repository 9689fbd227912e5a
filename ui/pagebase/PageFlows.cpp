#include "PageFlows.h"

#include "gui/MessageBoxes.h"
#include "localdb/AbsLocalDb.h"

#include <QFileInfo>

#include <exception>

bool deleteInOneTransaction(AbsLocalDb& store, const std::function<bool()>& remove) {
    try {
        store.beginTransaction();
        if (!remove()) {
            store.endTransaction(false);
            return false;
        }
        store.endTransaction(true);
        return true;
    } catch (const std::exception& e) {
        store.endTransaction(false);
        showErrorBox(errorText(e));
        return false;
    }
}

QString confirmExportPath(const QString& answer, const QString& path, const QString& question) {
    if (path != answer && QFileInfo::exists(path) &&
        !askQuestion(question.arg(QFileInfo(path).fileName().toHtmlEscaped())))
        return QString();
    return path;
}
