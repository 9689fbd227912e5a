#pragma once
// Test stand-in that watches the reads of backups' summaries and file lists
// (BackupManifest::setReadObserver) while it lives: the file each read, and
// which of them ran on the GUI thread. Once hold() is called, a read on any
// other thread (of files of the name given, if any) waits at its start until
// its file is let go. The destructor lets every read go; a read still under
// way keeps the watch's state alive.
#include "ios/backup/BackupManifest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

class BackupReadWatch {
public:
    BackupReadWatch() {
        BackupManifest::setReadObserver([state = state_](const QString& path) {
            const bool onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::unique_lock lock(state->mutex);
            state->read << path;
            if (onGui) {
                state->onGui << path;
                return;
            }
            if (!state->holding || (!state->heldName.isEmpty() && !path.endsWith('/' + state->heldName)))
                return;
            state->held << path;
            state->changed.wait(lock, [&] { return !state->holding || state->letGo.contains(path); });
            state->held.removeOne(path);
        });
    }
    ~BackupReadWatch() {
        BackupManifest::setReadObserver({});
        letGo();
    }
    BackupReadWatch(const BackupReadWatch&) = delete;
    BackupReadWatch& operator=(const BackupReadWatch&) = delete;

    // Every file read so far, and those read on the GUI thread.
    QStringList read() const { return snapshot(&State::read); }
    QStringList onGuiThread() const { return snapshot(&State::onGui); }
    // The files whose reads wait now.
    QStringList held() const { return snapshot(&State::held); }

    void hold(const QString& fileName = {}) {
        const std::lock_guard lock(state_->mutex);
        state_->holding = true;
        state_->heldName = fileName;
    }
    // Lets the reads of path go on (now and later); every read without one.
    void letGo(const QString& path = {}) {
        {
            const std::lock_guard lock(state_->mutex);
            if (path.isEmpty())
                state_->holding = false;
            else
                state_->letGo << path;
        }
        state_->changed.notify_all();
    }
    // Runs the event loop until n reads wait; false when that does not come.
    bool waitHeld(qsizetype n) const {
        for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(1)) {
            QCoreApplication::processEvents();
            if (held().size() >= n)
                return true;
        }
        return false;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        QString heldName;
        QStringList read, onGui, held, letGo;
    };
    QStringList snapshot(QStringList State::*list) const {
        const std::lock_guard lock(state_->mutex);
        return (*state_).*list;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
