/*
 * Runs on its own thread: it makes the target folder, then copies each attachment that lies inside
 * the file-relay folder to a unique name in it, and reports progress, cancel and the final counts
 * through the ProgressForm. copyName picks each base name, and discard undoes a cancelled run.
 */
#include "AttachmentExtractThread.h"

#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "gui/ProgressForm.h"
#include "ui/messages/BubblePage.h"

#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>

AttachmentExtractThread::AttachmentExtractThread(ProgressForm* progress, const QList<_MsgMessage*>& messages,
                                                 const QString& folder, const QString& fileRelayRoot,
                                                 QObject* parent)
    : QThread(parent), progress_(progress), messages_(messages), folder_(folder), fileRelayRoot_(fileRelayRoot) {}

AttachmentExtractThread::~AttachmentExtractThread() = default;

QString AttachmentExtractThread::copyName(const _MsgAttachment& a) {
    QString path = a.filename;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so the last part is found with either separator:
    // "a\\b\\c.png" gives "c.png" before safeFileName.
    const QString name = safeFileName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    if (!name.isEmpty())
        return name;
    const QString suffix = QMimeDatabase().mimeTypeForName(a.mime_type).preferredSuffix();
    // Row id 7 with a MIME type whose preferred suffix is png gives "attachment-7.png"; with no
    // suffix known, the name is just "attachment-7".
    return QStringLiteral("attachment-%1").arg(a.rowid) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

void AttachmentExtractThread::discard(bool createdFolder, const QStringList& copies) const {
    if (createdFolder) {
        removeDirRecursively(folder_.absolutePath());
        return;
    }
    for (const QString& file : copies)
        QFile::remove(file);
}

void AttachmentExtractThread::run() {
    const QString folder = folder_.absolutePath();
    // Taken before mkpath, so that discard knows whether the whole folder belongs to this run.
    const bool created = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)) {
        reportError(progress_, tr("IDS_EXTRACT_FOLDER_%1_FAILED").arg(folder));
        return;
    }
    QStringList copies;
    int failed = 0;
    const int n = int(messages_.size());
    int done = 0;
    for (const _MsgMessage* m : messages_) {
        if (progress_->cancelled())
            return discard(created, copies);
        ++done;
        // Progress counts messages, not files: of 4 messages, the second reports 2*100/4 = 50. The
        // loop body runs only when n > 0.
        reportProgress(progress_, tr("IDS_EXTRACTING_MEDIA_FILES"), int(qint64(done) * 100 / n), QString());
        for (const _MsgAttachment* a : m->attachments) {
            if (progress_->cancelled())
                return discard(created, copies);
            const QString source = attachmentFileInside(a->localPath, fileRelayRoot_);
            // Empty for a missing file or one outside fileRelayRoot_; such an attachment is
            // skipped and is not counted as failed.
            if (source.isEmpty())
                continue;
            const QString target = uniqueFilePath(folder_.filePath(copyName(*a)));
            if (!QFile::copy(source, target)) {
                ++failed;
                continue;
            }
            copies << target;
            // Adding kMsgEpochOffset to the stored date gives seconds since the Unix epoch.
            const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(m->date) + kMsgEpochOffset);
            QFile copy(target);
            // The times are set on an open handle; if the open fails, the copy keeps the time it
            // was made.
            if (copy.open(QIODevice::ReadWrite)) {
                copy.setFileTime(time, QFileDevice::FileModificationTime);
                copy.setFileTime(time, QFileDevice::FileAccessTime);
            }
        }
    }
    QString text = tr("IDS_SUC_EXTRACT_%1_MEDIA_FILES_TO_%2").arg(copies.size()).arg(folder);
    if (failed > 0)
        text += QLatin1Char(' ') + tr("IDS_EXTRACT_%1_MEDIA_FILES_FAILED").arg(failed);
    reportSuccess(progress_, text);
}
