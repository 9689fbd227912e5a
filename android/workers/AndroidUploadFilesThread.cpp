/*
 * Uploads chosen files and folders to a phone in two steps. plan() first walks every chosen entry
 * with a Planner, turning each file into a local path and a destination path below the target
 * folder and counting what it skips. transfer() then sends the planned files one by one over a
 * single "upload" connection. Each file travels as a "$file:" line carrying its destination path,
 * followed by its content, and "$bye:" ends the session.
 */
#include "AndroidUploadFilesThread.h"

#include "android/blocktransfer.h"
#include "android/simpleprotocol.h"
#include "core/FileUtils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpSocket>

namespace {

// Avoids a double slash at the phone's root: "/" and "a" give "/a", "/sdcard" and "a" give
// "/sdcard/a".
QString joinDevicePath(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

class Planner {
public:
    AndroidUploadFilesThread::Plan plan;

    // root_ and visited_ span one chosen entry only; links inside it are judged against that
    // entry's canonical path.
    void addChosen(const QString& folder, const QFileInfo& entry) {
        root_ = entry.canonicalFilePath();
        visited_.clear();
        add(folder, entry);
    }

private:
    void add(const QString& folder, const QFileInfo& entry) {
        const QString destination = joinDevicePath(folder, entry.fileName());
        if (entry.isDir()) {
            const QString canonical = entry.canonicalFilePath();
            // An empty canonical path or a folder already walked is skipped; the latter ends link
            // cycles.
            if (canonical.isEmpty() || visited_.contains(canonical))
                return;
            visited_.insert(canonical);
            // Without QDir::Hidden and QDir::System, hidden and system entries are not listed;
            // NoSort keeps the file system's order.
            const QFileInfoList children =
                QDir(entry.absoluteFilePath())
                    .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
            for (const QFileInfo& child : children) {
                const QString target = child.canonicalFilePath();
                // Plain entries are always walked; a link only when isInsideFolder accepts its
                // target's path relative to root_.
                if (!child.isSymLink() || isInsideFolder(root_, QDir(root_).relativeFilePath(target))) {
                    add(destination, child);
                } else if (!target.isEmpty() && target != root_) {
                    // A dangling link or one back to the chosen folder leaves nothing out.
                    qWarning() << "upload: left out" << child.absoluteFilePath() << "(it leads out of the chosen folder)";
                    ++plan.outsideLinks;
                }
            }
        } else if (entry.isFile()) {
            // The destination path, not the local one, must fit on a protocol line.
            if (!simpleprotocol::isLineSafe(destination)) {
                qWarning() << "upload: left out" << entry.absoluteFilePath() << "(its name cannot be sent)";
                ++plan.unsendable;
                return;
            }
            plan.files.append({entry.absoluteFilePath(), destination});
        }
    }

    QString root_;
    QSet<QString> visited_;
};

}  // namespace

AndroidUploadFilesThread::AndroidUploadFilesThread(const AndroidDevice* device, QString destinationFolder,
                                                   QList<QFileInfo> entries, ProgressForm* progress, QObject* parent)
    : AndroidTransferThread(progress, parent),
      device_(device),
      destination_(std::move(destinationFolder)),
      entries_(std::move(entries)) {}

// One Planner serves all entries, so the skip counts add up across them.
AndroidUploadFilesThread::Plan AndroidUploadFilesThread::plan(const QString& folder, const QList<QFileInfo>& entries) {
    Planner planner;
    for (const QFileInfo& entry : entries)
        planner.addChosen(folder, entry);
    return planner.plan;
}

int AndroidUploadFilesThread::countFiles(const QFileInfo& entry) {
    // Planned under "/", so a file counts only when its name would be sendable there.
    return int(plan(QStringLiteral("/"), {entry}).files.size());
}

QString AndroidUploadFilesThread::transfer() {
    const Plan chosen = plan(destination_, entries_);
    const QList<PlannedFile>& files = chosen.files;
    QTcpSocket* socket = open(device_, QStringLiteral("restore"), QStringLiteral("upload"));
    // begun counts files started: it drives the percentage (the second of three gives 66) and the
    // success text.
    int begun = 0;
    for (const PlannedFile& planned : files) {
        checkCancelled();
        ++begun;
        report(QString(), percentOf(begun, files.size()), tr("Files:%1 / %2").arg(begun).arg(files.size()));
        simpleprotocol::sendCommand(socket, QStringLiteral("$file:"), planned.destination, true, -1);
        QFile file(planned.localPath);
        // A file that cannot be opened ends the whole upload, not just that file.
        if (!file.open(QIODevice::ReadOnly))
            throw simpleprotocol::LocalException(
                socket, QStringLiteral("open %1 failed. %2").arg(planned.localPath, file.errorString()));
        const qint64 size = file.size();
        const QString status = tr("IDS_UPLOADING_FILE_%1").arg(QFileInfo(planned.localPath).fileName());
        blocktransfer::sendFile(
            socket, buffer_,
            blocktransfer::fileReader(socket, file, planned.localPath),
        [this] { checkCancelled(); }, [&](qint64 sent) { report(status, -1, kbText(sent, size)); });
    }
    simpleprotocol::sendCommand(socket, QStringLiteral("$bye:"), QString(), true, -1);
    return tr("IDS_SUC_UPLOAD_%1_FILES_TO_ANDROID").arg(begun) +
           leftOutText({{chosen.unsendable, tr("their names cannot be sent to the phone")},
                        {chosen.outsideLinks, tr("links that lead out of the chosen folder")}});
}
