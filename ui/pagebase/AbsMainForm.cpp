#include "AbsMainForm.h"

QList<QAction*> AbsMainForm::toolbarActions() {
    return buildPageActions(entries(Place::Toolbar), this, this);
}

void AbsMainForm::showContextMenu(Place place) {
    runContextMenu(this, buildPageActions(entries(place), this, this));
}
