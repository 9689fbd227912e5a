#pragma once
// The notes page of an iOS device or a local database: the notes, newest
// first, with their count; a local database's note opens as a page in the
// desktop's viewer, and its notes are exported, deleted and transferred to
// an iPhone. An iOS device's page only shows its notes.
#include "ui/pagebase/PageSource.h"
#include "ui/pim/ItemModelNotes.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class LocalNotesDb;
class MyTreeView;
class QLabel;

class NotesMainForm : public AbsMainForm {
    Q_OBJECT
public:
    NotesMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                  QWidget* parent = nullptr);
    ~NotesMainForm() override;

    QList<_Note> selectedNotes() const;
    void refresh();
    // The private folder (mode 0700) of this run where double-clicked notes
    // are written; empty when it could not be made.
    static QString viewerFolder();

    LocalNotesDb* store() const { return store_.data(); }
    ItemModelNotes model;

    MyTreeView* listNotes = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void noteDoubleClicked(const QModelIndex& index);
    void contextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QList<_Note> notes(Rows rows) const;
    void exportNotes(const QList<_Note>& list);
    void backupNotes(const QList<_Note>& list);
    void transferToIOS(const QList<_Note>& list);
    void deleteNotes(const QList<_Note>& list);
    void deleteAllNotes();

    PageSource source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<LocalNotesDb> store_;
};
