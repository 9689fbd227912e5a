#pragma once
// Runs the Android Debug Bridge, one child process per command, with an
// argument list (never a shell line). The program is "adb" from PATH, or the
// one named by the environment variable QUILLOBARTE_ADB.
//
// Stateless: any thread may use its own Adb. Every run is bounded: a program
// that does not start within 10 s gives "run adb failed.", one that does not
// end within the command's limit is killed and raises std::runtime_error, and
// a cancel of the thread's CancelScope kills it and throws the integer -1.
#include "android/AdbDevice.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Adb {
public:
    static constexpr int kStartTimeoutMs = 10000;
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kInstallTimeoutMs = 300000;

    // Standard output, or on output to standard error: with throwOnError a
    // std::runtime_error of that text, else standard error + "\n" + output.
    QString exec(const QStringList& args, bool throwOnError, int timeoutMs = kDefaultTimeoutMs);

    void forward(const QString& serial, int localPort, int remotePort);
    // Removes one forward; failures are ignored (the server may be gone).
    void removeForward(const QString& serial, int localPort, int timeoutMs = kDefaultTimeoutMs);
    QList<AdbDevice> devices();
    // The phone's package names ("pm list packages"). A listing that fails
    // (adb not run, error status, no package at all) raises
    // std::runtime_error, so that it is never taken for "app absent".
    QSet<QString> packages(const QString& serial);
    // Raises std::runtime_error with adb's whole output unless a line says "Success".
    void install(const QString& serial, const QString& apkPath);
    void uninstall(const QString& serial, const QString& package);
    // "shell am <command>" with the optional -n -a -d -c -t pairs of non-empty
    // values; raises std::runtime_error with the output when a line begins "error:".
    void am(const QString& serial, const QString& command, const QString& component, const QString& action,
            const QString& data, const QStringList& categories, const QString& type);
    QString logcat(const QString& serial);
    void forceStop(const QString& serial, const QString& package);

    static QString program();
    // Pure parsers of adb output, shared with the tests.
    static QList<AdbDevice> parseDevices(const QString& output);
    static QSet<QString> parsePackages(const QString& output);
    static bool hasSuccessLine(const QString& output);
    static bool hasErrorLine(const QString& output);

private:
    struct Result {
        QString out;
        QString err;
        int exitCode = 0;
    };
    // Throws for a time-out (std::runtime_error) and a cancel (-1); started is
    // false when the program could not be run.
    Result run(const QStringList& args, int timeoutMs, bool* started);
};
