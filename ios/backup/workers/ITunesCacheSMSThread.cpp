/*
 * Walks the loaded backup's tree from its root to Library/SMS and Library/AddressBook, and copies
 * each file below them through the cache database into the cache folder's file-relay layout. run()
 * fails early when there is no SMS node. cacheNode() recurses through folders and makes each one
 * with makeFolder(), which records every folder it creates. cacheNode() records in written_ only
 * the files the database actually copied. On a cancel (thrown -1) or an exception, undo() removes
 * just those recorded files, their database records and the recorded folders.
 */
#include "ITunesCacheSMSThread.h"

#include "core/FileUtils.h"
#include "ios/backup/BackupManifest.h"
#include "ios/backup/safejoin.h"
#include "gui/ProgressForm.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Returns the first child whose name matches while ignoring case, or null; used once per level of
// the path.
const BackupTreeNode* childNamed(const BackupTreeNode* node, const QString& name) {
    for (const BackupTreeNode* child : node->children)
        if (child->name.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

}  // namespace

ITunesCacheSMSThread::ITunesCacheSMSThread(BackupManifest* manifest, ProgressForm* form, QObject* parent)
    : ITunesCacheSMSThread(manifest, QDir(appDataDir().absoluteFilePath(QStringLiteral("itunes_cache/") +
                                                                        manifest->backupId())),
                           form, parent) {}

ITunesCacheSMSThread::ITunesCacheSMSThread(BackupManifest* manifest, const QDir& cacheDir, ProgressForm* form,
                                           QObject* parent)
    : QThread(parent), manifest_(manifest), form_(form), cacheDir_(cacheDir),
      db_(cacheDir.absoluteFilePath(QStringLiteral("manifest.db"))) {}

ITunesCacheSMSThread::~ITunesCacheSMSThread() = default;

void ITunesCacheSMSThread::run() {
    // Cleared first so that a second run of the same object never undoes what the first run wrote.
    madeFolders_.clear();
    written_.clear();
    reportProgress(form_, tr("IDS_LOADING_ITUNES_BACKUP"), 99, QString());
    const BackupTreeNode* library = childNamed(manifest_->root(), QStringLiteral("Library"));
    const BackupTreeNode* sms = library ? childNamed(library, QStringLiteral("SMS")) : nullptr;
    const BackupTreeNode* addressBook = library ? childNamed(library, QStringLiteral("AddressBook")) : nullptr;
    if (!sms) {
        reportError(form_, tr("IDS_NOT_CONTAIN_SMS_DB_IN_ITUNES_BACKUP"));
        return;
    }
    try {
        const QString target = cacheDir_.absoluteFilePath(QStringLiteral("file-relay/var/mobile/Library"));
        makeFolder(target);
        cacheNode(sms, target);
        if (addressBook)
            cacheNode(addressBook, target);
    } catch (int) {
        undo();
        return;
    } catch (const std::exception& e) {
        undo();
        reportError(form_, e);
        return;
    }
    reportSuccess(form_, QString());
}

// Makes path and each missing folder above it, remembering those it made.
void ITunesCacheSMSThread::makeFolder(const QString& path) {
    QStringList missing;
    // Walks up to the first existing ancestor, prepending as it goes, so missing lists the
    // outermost folder first: for "/c/a/b" with only "/c" existing it becomes "/c/a", "/c/a/b".
    for (QString p = QDir::cleanPath(path); !QFileInfo::exists(p); p = QFileInfo(p).path())
        missing.prepend(p);
    for (const QString& p : std::as_const(missing)) {
        if (!QDir().mkdir(p))
            throw std::runtime_error(QStringLiteral("cannot make the folder %1").arg(p).toUtf8().toStdString());
        // Recorded one at a time, so a failing mkdir still leaves the folders made before it for
        // undo().
        madeFolders_.append(p);
    }
}

void ITunesCacheSMSThread::cacheNode(const BackupTreeNode* node, const QString& folder) {
    reportProgress(form_, QString(), -1, tr("IDS_CACHING_BACKUP_FILE_%1").arg(node->name));
    if (form_->cancelled())
        throw -1;
    // Names come from the backup: cleaned, and never a way out of the folder.
    const QString path = safeJoin(folder, safeFileName(node->name));
    if (node->record.isFolder()) {
        makeFolder(path);
        for (const BackupTreeNode* child : node->children)
            cacheNode(child, path);
        return;
    }
    // A file the database finds unchanged is not recorded, so undo() never deletes a copy kept
    // from an earlier run.
    if (db_.copyIfChanged(*manifest_, node, path) == BackupCacheDb::CopyResult::Copied)
        written_.append({path, node->record.hashedName()});
}

void ITunesCacheSMSThread::undo() {
    for (const auto& [path, hashed] : std::as_const(written_)) {
        QFile::remove(path);
        db_.remove(hashed);
    }
    for (auto it = madeFolders_.crbegin(); it != madeFolders_.crend(); ++it)
        QDir().rmdir(*it);  // only when empty: nothing of an earlier run goes
    written_.clear();
    madeFolders_.clear();
}
