#include "VoicemailMainForm.h"

#include "ios/backup/BackupManifest.h"
#include "ios/backup/workers/LoadBkThread.h"
#include "ios/db/IOSVoicemailDb.h"
#include "ios/device/IOSDevice.h"
#include "gui/AppStyle.h"
#include "ui/pagebase/PageFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/iosdevicehelpers.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

VoicemailMainForm::VoicemailMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("VoicemailMainForm"));
    resize(822, 640);
    setWindowTitle(tr("Form"));
    std::tie(listVoicemails, lbCount) = buildListPageBody(this, "listVoicemails", 0, tr("Total: 0"));

    setStyleSheet(appStyleSheet());
    listVoicemails->setModel(&model);

    if (source_.kind() != PageSource::Kind::IOS)
        return;
    IOSDevice& device = *source_.ios();
    if (source_.stored())
        openStored(device);
    else
        openConnected(device);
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

// A stored device's folder is a backup of its own, read on a worker (its
// summary and file list take long); its errors leave the page empty without
// a message. The device's manifest is replaced once the reads have ended, and
// a cancelled read leaves it as it was.
void VoicemailMainForm::openStored(IOSDevice& device) {
    const auto manifest = QSharedPointer<BackupManifest>::create(device.offlineFolder);
    bool read = false;
    try {
        ProgressForm form(QCoreApplication::translate("QObject", "Reading the backup..."), this);
        if (!runDetachedJob(form, [manifest] {
                manifest->readManifestPlist();
                manifest->load();
            }))
            return;
        read = true;
        iosdevicehelpers::showRecoveryNote(*manifest);
    } catch (const std::exception&) {
    }
    source_.session()->backupManifest = manifest;
    if (read)
        store_.reset(new IOSVoicemailDb(manifest.data(), QDir(device.offlineFolder)));
}

void VoicemailMainForm::openConnected(IOSDevice& device) {
    try {
        // No manifest read (a backup password not given): the load ends
        // quietly, and the next visit asks again.
        BackupManifest* manifest = iosdevicehelpers::sharedDeviceBackup(
            device, *source_.session(), QCoreApplication::translate("QObject", "IDS_BACKUPING_IOS_DEVICE"), this);
        if (!manifest)
            return;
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
