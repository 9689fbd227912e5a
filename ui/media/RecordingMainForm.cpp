#include "RecordingMainForm.h"

#include "ios/backup/mbdb.h"
#include "ios/db/IOSRecordingDb.h"
#include "ios/device/AfcConnection.h"
#include "ios/device/IOSDevice.h"
#include "ios/workers/DeviceCancelScope.h"
#include "ios/workers/afcfilecopy.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/pagebase/DeviceTreeNodes.h"
#include "ui/pagebase/PageFrame.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

RecordingMainForm::RecordingMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                                     QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source), devicesRoot_(devicesRoot) {
    setObjectName(QStringLiteral("RecordingMainForm"));
    resize(816, 640);
    setWindowTitle(tr("Form"));
    const auto [widget, layout] = buildPageBody(this);
    listRecordings = newPageList(widget, "listRecordings", 0);
    listRecordings->header()->setStretchLastSection(false);
    lbCount = new QLabel(tr("Total: 0"), widget);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(listRecordings);
    layout->addWidget(lbCount);

    setStyleSheet(appStyleSheet());
    listRecordings->setModel(&model);
    openSource();
}

RecordingMainForm::~RecordingMainForm() = default;

QString RecordingMainForm::storedDatabaseName() {
    return hashedFileName(QStringLiteral("MediaDomain"), QStringLiteral("Media/Recordings/Recordings.db"));
}

void RecordingMainForm::openSource() {
    if (!source_ || source_->type != NodeIOSDevice)
        return;
    IOSDevice& device = static_cast<_IOSDeviceItemNode*>(source_)->device;
    try {
        if (!device.offlineFolder.isEmpty()) {
            store_.reset(new IOSRecordingDb(QDir(device.offlineFolder).filePath(storedDatabaseName())));
        } else {
            const QString local = device.cacheDir().absoluteFilePath(QStringLiteral("Recordings.db"));
            ProgressForm form(QString(), this);
            if (!runJob(form, [&] {
                    const DeviceCancelScope cancel(&form);
                    AfcConnection connection(device.device);
                    connection.start();
                    if (!downloadAfcSqliteDb(connection, QStringLiteral("/Recordings/Recordings.db"), local))
                        throw std::runtime_error("can not load /Recordings/Recordings.db.");
                }))
                return;
            store_.reset(new IOSRecordingDb(local));
        }
        const QList<_Recording> recordings = store_->load();
        model.setRecordings(recordings);
        lbCount->setText(tr("Total:%1").arg(recordings.size()));
    } catch (const std::exception& e) {
        showErrorBox(e);
    }
}

void RecordingMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width() - 23;
    QHeaderView* header = listRecordings->header();
    header->resizeSection(0, int(0.4 * w));
    header->resizeSection(1, int(0.4 * w));
    header->resizeSection(2, int(0.2 * w));
}
