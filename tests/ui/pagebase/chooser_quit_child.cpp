// Test helper: quits while the iTunes backup chooser's reads run. Opens the
// chooser over the backups of QUILLOBARTE_ITUNES_BACKUP_ROOT with one thread
// for the reads and one in Qt's global pool, holds the first read until the
// application object is gone and quits meanwhile: that read ends, and those
// queued behind it start, while ~QCoreApplication waits for the pools.
// Prints "held" once the first read waits; a read that touches what quitting
// took away crashes the process.
#include "ios/backup/BackupManifest.h"
#include "ios/backup/BackupSummaryReader.h"
#include "ui/pagebase/LoadItunesBackupDlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdio>

int main(int argc, char** argv) {
    std::atomic<bool> held = false;
    BackupManifest::setReadObserver([&held](const QString&) {
        if (!held.exchange(true))
            while (QCoreApplication::instance())
                QThread::msleep(1);
    });
    QApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    BackupSummaryReader::pool()->setMaxThreadCount(1);
    LoadItunesBackupDlg chooser;
    for (QDeadlineTimer limit(30000); !held && !limit.hasExpired(); QThread::msleep(1))
        QCoreApplication::processEvents();
    if (!held)
        return 2;
    std::puts("held");
    std::fflush(stdout);
    return 0;
}
