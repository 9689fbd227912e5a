#pragma once
// The voice memos page of an iOS device, connected (the recordings database
// copied anew at each visit) or stored (its backup file read in place):
// name, date and duration with a count. A viewer: it offers no action.
#include "core/Recording.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/media/ItemModelRecording.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class IRecordingDb;
class MyTreeView;
class QLabel;

class RecordingMainForm : public AbsMainForm {
    Q_OBJECT
public:
    RecordingMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                      QWidget* parent = nullptr);
    ~RecordingMainForm() override;

    // The file a device backup keeps the recordings database in.
    static QString storedDatabaseName();

    ItemModelRecording model;
    MyTreeView* listRecordings = nullptr;
    QLabel* lbCount = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openSource();

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<IRecordingDb> store_;
};
