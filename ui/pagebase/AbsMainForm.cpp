#include "AbsMainForm.h"

#include "PageSource.h"

void AbsMainForm::localDbChanged(const PageSource& source) {
    if (source.kind() == PageSource::Kind::LocalDb)
        emit backupFinished(source.folder().dirName());
}

QList<QAction*> AbsMainForm::toolbarActions() {
    return buildPageActions(entries(Place::Toolbar), this, this);
}

void AbsMainForm::showContextMenu(Place place) {
    runContextMenu(this, buildPageActions(entries(place), this, this));
}
