#include "BackupMMSThread.h"

#include "core/MsgOrder.h"
#include "export/ExportMessagesDb.h"
#include "shell/base/ProgressForm.h"

BackupMMSThread::BackupMMSThread(const QDir& folder_, const QString& mcc_, const QList<_MsgMessage*>& messages_,
                                 ProgressForm* progress_, QObject* parent)
    : QThread(parent), folder(folder_), mcc(mcc_), messages(messages_), progress(progress_) {
    sortMessages(messages);
}

BackupMMSThread::~BackupMMSThread() = default;

void BackupMMSThread::run() {
    reportProgress(progress, tr("IDS_BACKING_UP_MESSAGES"), 0, QString());
    ExportMessagesDb writer(folder, mcc);
    const qsizetype n = messages.size();
    qsizetype i = 0;
    try {
        writer.begin();
        for (const _MsgMessage* message : std::as_const(messages)) {
            if (progress && progress->cancelled())
                throw -1;
            ++i;
            reportProgress(progress, tr("IDS_BACKING_UP_MMS"), int(double(i) * 100.0 / double(n)),
                           tr("SMS: %1/%2").arg(i).arg(n));
            writer.write(*message);
        }
        writer.end();
    } catch (int) {
        writer.close();
        return;
    } catch (const std::exception& e) {
        writer.close();
        reportError(progress, QString::fromUtf8(e.what()));
        return;
    }
    reportSuccess(progress, tr("IDS_SUC_BACKUP_%1_MMS").arg(i));
}
