#pragma once
// The lock that lets one process at a time change a backup folder: flock()
// on the regular file "Manifest.mbdb.lock" in it. The kernel drops the lock
// with its holder, so the lock of a killed run is free again at once; its
// file stays behind and is taken over. The backup folder comes from outside:
// the name is only ever opened as a regular file, never through a link and
// never waiting on a FIFO. Any thread; one object per holder.
#include <QDir>
#include <QString>

#include <memory>

class BackupFolderLock {
public:
    static constexpr char kName[] = "Manifest.mbdb.lock";

    // The lock of folder, or nothing when a live holder has it (held, when
    // given, is then true) or the folder takes no writes. Throws
    // std::runtime_error when the name is not a regular file (a link, a FIFO,
    // a folder): the text says to move it away.
    static std::unique_ptr<BackupFolderLock> tryLock(const QDir& folder, bool* held = nullptr);
    // Removes the file, then lets the lock go.
    ~BackupFolderLock();

    BackupFolderLock(const BackupFolderLock&) = delete;
    BackupFolderLock& operator=(const BackupFolderLock&) = delete;

private:
    BackupFolderLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

    QString path_;
    int fd_;
};
