#pragma once
// A stand-in for the device backup tool, for tests and for trying the
// system without a device. It speaks the tool's command lines
//   -u UDID backup ROOT
//   -u UDID -s UDID restore [flags] ROOT
// and keeps everything in a state folder (the environment variable
// QUILLOBARTE_FAKE_BACKUP_STATE for the program):
//   calls.txt            every invocation's arguments, tab-separated, one line each
//   backups.txt          per backup: "<UDID> full", or "<UDID> incremental" when one was there
//   stdout.txt, stderr.txt   printed when present (after the run time)
//   exit.txt             the exit code (0 when missing)
//   sleep_ms.txt         the run time, during which progress bars are printed
//   no_bars              present: the run time passes without progress bars
//   ignore_sigterm       present: SIGTERM does not end the tool (a hung tool)
//   devices/<UDID>/<domain>/<path>   the simulated device's files; a backup
//                        holds exactly these (device.ini: name, productType,
//                        productVersion, serial; password.txt: encrypts it).
//                        A backup into an existing one writes only the files
//                        that changed since its index, in place, and leaves
//                        other names alone
//   restored/<UDID>/<domain>/<path>  what the last restore of that device got;
//                        it also replaces the device's domain folders
//   restarts.txt         one "<UDID>" line per restore: the device restarts
#include <QDir>
#include <QString>
#include <QStringList>

class FakeBackupTool {
public:
    explicit FakeBackupTool(const QString& stateFolder);

    // Runs one command line (without the program name); returns the exit code.
    int run(const QStringList& arguments);

    // Test helpers over the state folder.
    void setDeviceFile(const QString& udid, const QString& domain, const QString& path, const QByteArray& bytes);
    void setDeviceInfo(const QString& udid, const QString& key, const QString& value);
    void setOutput(const QByteArray& out, const QByteArray& err, int exitCode, int sleepMs = 0, bool bars = true);
    void setIgnoreTerm(bool ignore);
    QList<QStringList> calls() const;
    // "<UDID> full" or "<UDID> incremental" (an existing backup was updated), per backup.
    QStringList backups() const;
    QDir restoredFolder(const QString& udid) const;
    QDir deviceFolder(const QString& udid) const;

private:
    void backup(const QString& udid, const QString& root);
    void restore(const QString& udid, const QString& root);
    QString stateFile(const QString& name) const;

    QDir state_;
};
