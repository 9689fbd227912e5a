#include "VoicemailMainForm.h"

#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/IOSMobileBackupThread.h"
#include "ios/backup/workers/LoadBkThread.h"
#include "ios/db/IOSVoicemailDb.h"
#include "ios/device/IOSDevice.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/iosdevicehelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>

namespace {

}  // namespace

VoicemailMainForm::VoicemailMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                                     QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("VoicemailMainForm"));
    resize(822, 640);
    setWindowTitle(tr("Form"));
    const auto [widget, layout] = buildPageBody(this);
    listVoicemails = newPageList(widget, "listVoicemails", 0);
    listVoicemails->header()->setStretchLastSection(false);
    lbCount = new QLabel(tr("Total: 0"), widget);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(listVoicemails);
    layout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    listVoicemails->setModel(&model);

    if (!source_ || source_->type != NodeIOSDevice)
        return;
    IOSDevice& device = static_cast<_IOSDeviceItemNode*>(source_)->device;
    if (device.offlineFolder.isEmpty())
        openConnected(device);
    else
        openStored(device);
    if (!store_)
        return;
    try {
        const QList<_Voicemail> list = store_->load();
        model.setVoicemails(list);
        lbCount->setText(tr("Total:%1").arg(list.size()));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

VoicemailMainForm::~VoicemailMainForm() = default;

// A stored device's folder is a backup of its own; its errors leave the page
// empty without a message.
void VoicemailMainForm::openStored(IOSDevice& device) {
    try {
        auto manifest = QSharedPointer<BackupManifest>::create(device.offlineFolder);
        device.backupManifest = manifest;
        manifest->readManifestPlist();
        manifest->load();
        store_.reset(new IOSVoicemailDb(manifest.data(), QDir(device.offlineFolder)));
    } catch (const std::exception&) {
        store_.reset();
    }
}

void VoicemailMainForm::openConnected(IOSDevice& device) {
    if (!device.backupTime.isValid()) {
        ProgressForm form(QCoreApplication::translate("QObject", "IDS_BACKUPING_IOS_DEVICE"), this);
        IOSMobileBackupThread thread(&device, &form, this);
        if (!runWorker(form, thread))
            return;
        device.backupTime = QDateTime::currentDateTime();
    }
    try {
        if (!device.manifestTime.isValid() &&
            iosdevicehelpers::loadBackupManifest(device, lastBackupFolder(device.uniqueDeviceId)))
            device.manifestTime = QDateTime::currentDateTime();
        // No manifest read (a backup password not given): the load ends
        // quietly, and the next visit asks again.
        if (!device.backupManifest)
            return;
        BackupManifest* manifest = device.backupManifest.data();
        ProgressForm form(tr("IDS_LOADING_VOICEMAIL"), this);
        LoadBkThread thread(manifest, {manifest->voicemailDbNode()}, device.cacheDir(), &form, this);
        if (runWorker(form, thread))
            store_.reset(new IOSVoicemailDb(manifest, device.cacheDir()));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

void VoicemailMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width() - 23;
    QHeaderView* header = listVoicemails->header();
    header->resizeSection(0, int(0.3 * w));
    header->resizeSection(1, int(0.25 * w));
    header->resizeSection(2, int(0.25 * w));
    header->resizeSection(3, int(0.2 * w));
}
