#include "DeleteMMSThread.h"

#include "BackupProgress.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/messages/MessageSetDelete.h"
#include "gui/ProgressForm.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

DeleteMMSThread::DeleteMMSThread(QDir* folder_, QList<_MsgMessage*>* messages_, ProgressForm* progress_,
                                 QObject* parent)
    : QThread(parent), folder(folder_), messages(messages_), progress(progress_) {}

DeleteMMSThread::~DeleteMMSThread() = default;

void DeleteMMSThread::run() {
    reportProgress(progress, tr("IDS_DELETING_MMS"), 0, QString());
    IOS6MessageDb db(*folder, QString(), false);
    MessageSetDelete deletion(db);
    const qint64 done = backupprogress::storeAll(
        db, progress, *messages, tr("IDS_DELETING_MMS"), tr("Messages: %1/%2"), [](const _MsgMessage*) { return 1; },
        [&deletion](const _MsgMessage* message) { deletion.remove(*message); }, [&deletion] { deletion.finish(); });
    if (done < 0)
        return;
    removeUnusedFiles(db);
    reportSuccess(progress, tr("IDS_SUC_DELETE_%1_MESSAGES").arg(done));
}

void DeleteMMSThread::removeUnusedFiles(IOS6MessageDb& db) {
    const QDir& root = db.attachmentRoot();
    // Files that attachment rows still name (another message may share one).
    QSet<QString> inUse;
    try {
        Sqlite3Cursor c = db.queryThrow("select filename from attachment");
        while (c.moveNext()) {
            const QString path = IOS6MessageDb::attachmentLocalPath(root, c.getText(0));
            if (!path.isEmpty())
                inUse.insert(path);
        }
    } catch (const std::exception& e) {
        qWarning() << "attachment files kept, the remaining attachments cannot be read:" << e.what();
        return;
    }
    const QString rootPath = QFileInfo(root.absolutePath()).canonicalFilePath();
    for (const _MsgMessage* message : std::as_const(*messages)) {
        for (const _MsgAttachment* attachment : message->attachments) {
            if (!attachment || attachment->localPath.isEmpty())
                continue;
            const QString path = QDir::cleanPath(QFileInfo(attachment->localPath).absoluteFilePath());
            if (inUse.contains(path))
                continue;
            // Only files of this database: below its file-relay folder, also
            // once links in the folders are resolved.
            const QString folderPath = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
            if (rootPath.isEmpty() || !isInsideFolder(root.absolutePath(), root.relativeFilePath(path))
                || !(folderPath == rootPath || folderPath.startsWith(rootPath + QLatin1Char('/'))))
                continue;
            QFile::remove(path);
        }
    }
}
