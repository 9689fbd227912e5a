#include "BackupSummaryReader.h"

#include "BackupManifest.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// What readManifestPlist threw; nothing when it read the summary.
using Outcome = std::optional<QString>;

// QtConcurrent's task skips a read whose reader stopped before it started.
void readSummary(QPromise<Outcome>& promise, BackupManifest& backup) {
    // Each thread keeps its memory for the next summary.
    thread_local QByteArray buffer;
    try {
        backup.readManifestPlist(buffer);
        promise.addResult(std::nullopt);
    } catch (const std::exception& e) {
        promise.addResult(QString::fromUtf8(e.what()));
    }
}

}  // namespace

BackupSummaryReader::BackupSummaryReader(QObject* parent) : QObject(parent) {}

// The watchers go with the reader, and the answers still to come with them.
BackupSummaryReader::~BackupSummaryReader() { stop(); }

QThreadPool* BackupSummaryReader::pool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // A summary of 300 apps is some ten megabytes and its tree several
        // times that: a few reads at once, and a processor left to the GUI.
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    }
    return pool;
}

void BackupSummaryReader::read(const QString& folder, int tag) {
    if (stopped_)
        return;
    const auto backup = QSharedPointer<BackupManifest>::create(folder);
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, backup, folder, tag] {
        watcher->deleteLater();
        if (const Outcome error = watcher->result())
            emit summaryFailed(tag, folder, *error);
        else
            emit summaryRead(tag, backup);
    });
    watcher->setFuture(QtConcurrent::run(pool(), [backup](QPromise<Outcome>& promise) {
        readSummary(promise, *backup);
    }));
}

void BackupSummaryReader::stop() {
    stopped_ = true;
    for (QFutureWatcherBase* watcher : findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly)) {
        watcher->disconnect(this);
        watcher->cancel();
        watcher->deleteLater();
    }
}
