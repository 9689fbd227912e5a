#pragma once
// Fetches the user databases of a connected iOS device (the message
// database, the address book, ...) through its file relay service into its
// cache folder: the archive the device streams is kept as "file-relay.cpio"
// while it arrives, then unpacked into a fresh folder beside "file-relay"
// that replaces it only when the whole archive unpacked, so the readers never
// meet half a tree or stale "-wal" files of an earlier copy. The message
// database lands at "file-relay/var/mobile/Library/SMS/sms.db".
//
// Unpacking: unpackFileRelayArchive. An archive that ends early or cannot be
// read, a device that stops sending, and an archive or tree that would not
// leave kKeepFreeBytes (platform/VolumeProvider.h) free on the cache's
// volume fail the run; the previous tree stays then. The archive goes at the
// end of every run, whatever its outcome; work trees and an archive that a
// killed run left are removed by the next run.
//
// The caller constructs it on its stack, starts it, runs the dialog and
// waits. Cancel stops after the current block or entry and reports nothing.
#include <QString>
#include <QThread>

class IOSDevice;
class ProgressForm;
class ServiceConnection;

class IOSLoadFileRelayThread : public QThread {
    Q_OBJECT
public:
    // device stays the caller's and must not change while the thread runs.
    IOSLoadFileRelayThread(IOSDevice* device, ProgressForm* form, QObject* parent = nullptr);
    ~IOSLoadFileRelayThread() override;

    // How long the device may stay silent before the transfer counts as stalled.
    int stallTimeoutMs = 60000;

    static constexpr qint64 kBlockSize = 524288;

protected:
    void run() override;

private:
    // Fails once more than maxBytes arrived.
    void receive(ServiceConnection& connection, const QString& archivePath, char* buffer, qint64 maxBytes);

    IOSDevice* device_;
    ProgressForm* form_;
};
