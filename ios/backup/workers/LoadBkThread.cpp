/*
 * Caches the chosen backup nodes' files into a cache folder through the database "manifest2.db",
 * and creates that database on first use. run() skips null nodes and nodes whose hashed file is
 * absent, copies the rest, and stops with an error at the first failing copy.
 */
#include "LoadBkThread.h"

#include "ios/backup/BackupManifest.h"
#include "gui/ProgressForm.h"

#include <QFileInfo>

LoadBkThread::LoadBkThread(BackupManifest* manifest, const QList<const BackupTreeNode*>& nodes, const QDir& cacheDir,
                           ProgressForm* form, QObject* parent)
    : QThread(parent), manifest_(manifest), nodes_(nodes), form_(form), cacheDir_(cacheDir),
      db_(cacheDir.absoluteFilePath(QStringLiteral("manifest2.db"))) {
    // Made in the constructor, on the constructing thread, so that run() finds the folder ready
    // for the database file.
    cacheDir_.mkpath(QStringLiteral("."));
}

LoadBkThread::~LoadBkThread() = default;

void LoadBkThread::run() {
    if (!QFileInfo::exists(cacheDir_.absoluteFilePath(QStringLiteral("manifest2.db")))) {
        try {
            db_.create();
        } catch (const std::exception& e) {
            reportError(form_, QStringLiteral("open cache DB error.%1").arg(QString::fromUtf8(e.what())));
            return;
        }
    }
    const qsizetype count = nodes_.size();
    qsizetype index = 0;
    for (const BackupTreeNode* node : std::as_const(nodes_)) {
        if (form_->cancelled())
            break;
        if (!node)
            continue;
        const QString hashed = node->record.hashedName();
        if (!QFileInfo::exists(manifest_->folder().absoluteFilePath(hashed)))
            continue;
        reportFileProgress(node->name, count, ++index);
        try {
            db_.copyIfChanged(*manifest_, node, cacheDir_.absoluteFilePath(hashed));
        } catch (const std::exception& e) {
            reportError(form_, QStringLiteral("Copy %1 error. %2").arg(hashed, QString::fromUtf8(e.what())));
            return;
        }
    }
    reportSuccess(form_, QString());
}

void LoadBkThread::reportFileProgress(const QString& name, qsizetype count, qsizetype index) {
    // index counts only copied nodes, so with skipped nodes the bar ends below 100: 3 of 4 nodes
    // copied gives 75.
    reportProgress(form_, tr("IDS_LOADING_ITUNES_DB"), int(index * 100 / count), tr("IDS_CACHING_FILE_%1").arg(name));
}
