#pragma once
// The voicemail page of an iPhone: a connected one is read from its device
// backup (made at most once per run and shared with the other backup pages),
// a stored one from its folder as a backup. A viewer: it offers no action.
#include "core/Voicemail.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/media/ItemModelVoicemail.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QSharedPointer>

class IOSDevice;
class IVoicemailDb;
class MyTreeView;
class QLabel;

class VoicemailMainForm : public AbsMainForm {
    Q_OBJECT
public:
    VoicemailMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                      QWidget* parent = nullptr);
    ~VoicemailMainForm() override;

    ItemModelVoicemail model;
    MyTreeView* listVoicemails = nullptr;
    QLabel* lbCount = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openStored(IOSDevice& device);
    void openConnected(IOSDevice& device);

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<IVoicemailDb> store_;
};
