#include "BackupMMSThread.h"

#include "BackupProgress.h"
#include "core/MsgOrder.h"
#include "export/ExportMessagesDb.h"
#include "gui/ProgressForm.h"

BackupMMSThread::BackupMMSThread(const QDir& folder_, const QString& mcc_, const QList<_MsgMessage*>& messages_,
                                 ProgressForm* progress_, QObject* parent)
    : QThread(parent), folder(folder_), mcc(mcc_), messages(messages_), progress(progress_) {
    sortMessages(messages);
}

BackupMMSThread::~BackupMMSThread() = default;

void BackupMMSThread::run() {
    reportProgress(progress, tr("IDS_BACKING_UP_MESSAGES"), 0, QString());
    // The writer's run is the transaction of the shared loop.
    struct WriterRun {
        ExportMessagesDb writer;
        void beginTransaction() { writer.begin(); }
        void endTransaction(bool commit) { commit ? writer.end() : writer.close(); }
    } run{ExportMessagesDb(folder, mcc)};
    const qint64 done = backupprogress::storeAll(
        run, progress, messages, tr("IDS_BACKING_UP_MMS"), tr("SMS: %1/%2"), [](const _MsgMessage*) { return 1; },
        [&run](const _MsgMessage* message) { run.writer.write(*message); });
    if (done >= 0)
        reportSuccess(progress, tr("IDS_SUC_BACKUP_%1_MMS").arg(done));
}
