#include "BackupSummaryReader.h"

#include "BackupManifest.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <tuple>

struct BackupSummaryReader::Shared {
    BackupSummaryReader* reader = nullptr;  // GUI thread only; null once the reader is gone
    // The reading threads hold this lock only to take a folder: the GUI
    // thread never waits on one that was preempted while posting an answer.
    std::mutex lock;
    std::deque<std::pair<QString, int>> queue;  // under lock
    int readers = 0;                            // draining tasks started; under lock
};

namespace {

// A summary of 300 apps is some ten megabytes and its tree several times
// that: a few reads at once, and a processor left to the GUI thread.
int maxReaders() { return std::clamp(QThread::idealThreadCount() - 1, 1, 4); }

}  // namespace

BackupSummaryReader::BackupSummaryReader(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->reader = this;
}

BackupSummaryReader::~BackupSummaryReader() {
    shared_->reader = nullptr;  // answers still on their way find no one
    const std::lock_guard lock(shared_->lock);
    shared_->queue.clear();
}

void BackupSummaryReader::read(const QString& folder, int tag) {
    bool start = false;
    {
        const std::lock_guard lock(shared_->lock);
        shared_->queue.emplace_back(folder, tag);
        start = shared_->readers < maxReaders();
        if (start)
            ++shared_->readers;
    }
    if (start)
        QThreadPool::globalInstance()->start([shared = shared_] { drain(shared); });
}

void BackupSummaryReader::drain(const std::shared_ptr<Shared>& shared) {
    QThread* gui = QCoreApplication::instance()->thread();
    for (;;) {
        QString folder;
        int tag = 0;
        {
            const std::lock_guard lock(shared->lock);
            if (shared->queue.empty()) {
                --shared->readers;
                return;
            }
            std::tie(folder, tag) = shared->queue.front();
            shared->queue.pop_front();
        }
        QSharedPointer<BackupManifest> backup(new BackupManifest(folder));
        QString error;
        try {
            backup->readManifestPlist();
            backup->moveToThread(gui);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            backup.reset();
        }
        // Through the application object, which outlives every reader: the
        // answer learns on the GUI thread whether its reader is still there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, tag, folder, backup, error] {
                if (BackupSummaryReader* reader = shared->reader) {
                    if (backup)
                        emit reader->summaryRead(tag, backup);
                    else
                        emit reader->summaryFailed(tag, folder, error);
                }
            },
            Qt::QueuedConnection);
    }
}
