#pragma once
// The music or ringtones page of a phone or an iOS device, connected or
// stored: one row per audio file with its time, duration and size, and for a
// connected phone the export of files to a folder of the computer. A stored
// device's list has no device paths, so nothing is offered there.
#include "core/MusicTrack.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/media/ItemModelMusic.h"
#include "ui/pagebase/AbsMainForm.h"

class MyTreeView;
class QLabel;

class MusicMainForm : public AbsMainForm {
    Q_OBJECT
public:
    MusicMainForm(int kind, AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                  QWidget* parent = nullptr);
    ~MusicMainForm() override;

    // The name an exported copy is given: the title, with the suffix of the
    // device file added when the title has no dot and the path has a suffix.
    static QString exportText(const _MusicTrack& track);

    QList<_MusicTrack> allTracks() const;
    QList<_MusicTrack> selectedTracks() const;

    ItemModelMusic model;
    MyTreeView* listMusic = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void dbClicked(const QModelIndex& index);
    void miContextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Source { Phone, IOSDevice, Stored, Other };
    Source sourceKind() const;
    bool music() const;
    QList<_MusicTrack> tracks(Rows rows) const;
    void load();
    QList<_MusicTrack> loadPhone();
    QList<_MusicTrack> loadIOS();
    void exportTracks(const QList<_MusicTrack>& tracks);
    void itunesNotice(const QList<_MusicTrack>& tracks);

    int kind_;
    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
};
