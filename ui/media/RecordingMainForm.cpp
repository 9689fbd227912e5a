/*
 * Lists voice recordings, for iOS sources only; every other kind leaves the list empty. A stored
 * device reads the backup file whose name hashedFileName gives for the recordings database in
 * MediaDomain. A live device first downloads /Recordings/Recordings.db into the device folder
 * behind a ProgressForm. The recordings are loaded once in the constructor into the model and the
 * count.
 */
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
#include "ui/pagebase/PageFrame.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>
#include <tuple>
#include <stdexcept>

RecordingMainForm::RecordingMainForm(const PageSource& source, QWidget* parent)
    : AbsMainForm(parent), model(this), source_(source) {
    setObjectName(QStringLiteral("RecordingMainForm"));
    resize(816, 640);
    setWindowTitle(tr("Form"));
    std::tie(listRecordings, lbCount) = buildListPageBody(this, "listRecordings", 0, tr("Total: 0"));

    setStyleSheet(appStyleSheet());
    listRecordings->setModel(&model);
    openSource();
}

RecordingMainForm::~RecordingMainForm() = default;

// The file name is derived from the domain and the device path together.
QString RecordingMainForm::storedDatabaseName() {
    return hashedFileName(QStringLiteral("MediaDomain"), QStringLiteral("Media/Recordings/Recordings.db"));
}

// A cancelled or failed download returns before any store exists, leaving the list empty. An
// exception from opening or loading the database shows an error box.
void RecordingMainForm::openSource() {
    if (source_.kind() != PageSource::Kind::IOS)
        return;
    IOSDevice& device = *source_.ios();
    try {
        if (source_.stored()) {
            store_.reset(new IOSRecordingDb(source_.folder().filePath(storedDatabaseName())));
        } else {
            const QString local = source_.folder().absoluteFilePath(QStringLiteral("Recordings.db"));
            ProgressForm form(tr("Reading the iPhone's recordings..."), this);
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

// Subtracts 23 from the width and splits the rest 40/40/20 across three columns. For example, 1023
// px gives 400, 400 and 200.
void RecordingMainForm::resizeEvent(QResizeEvent* event) {
    AbsMainForm::resizeEvent(event);
    const int w = event->size().width() - 23;
    QHeaderView* header = listRecordings->header();
    header->resizeSection(0, int(0.4 * w));
    header->resizeSection(1, int(0.4 * w));
    header->resizeSection(2, int(0.2 * w));
}
