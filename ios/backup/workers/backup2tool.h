#pragma once
// Drives the device backup tool (idevicebackup2, or the program that the
// environment variable QUILLOBARTE_BACKUP_TOOL names) as a child process: a
// full backup of a device into ROOT/<UDID>, or a restore of the device from
// there. Created by a worker's constructor on the GUI thread; run() executes
// on the worker thread, cancel() on the GUI thread.
//
// Success needs a normal exit with status 0 and no "error" (any case) in the
// tool's output. No password ever goes on the tool's command line.
#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CFType;

enum backup2tool_op { BACKUP2TOOL_BACKUP = 0, BACKUP2TOOL_RESTORE = 1 };

class backup2tool : public QObject {
    Q_OBJECT
public:
    // Seconds of a monotonic or wall clock; tests inject their own.
    using Clock = std::function<qint64()>;

    // device: the UDID that device operations take (the disk-usage query);
    // udid: the device's UniqueDeviceID, handed to the tool; folder: the root.
    backup2tool(const QString& device, const QString& udid, const QDir& folder, QObject* parent = nullptr);
    ~backup2tool() override;

    // Blocking. Creates the root (mode 0700) when missing, runs the tool to its
    // end and emits update() every 200 ms. Returns normally on success and
    // after cancel(), also one made before run (the tool is then not started:
    // one run per object); throws std::runtime_error on failure: "unknown
    // backup2tool_op.", "invalid device id.", "can not start AppleMobileBackup
    // process." (no tool, or it did not start), or the tool's output (standard
    // error, a line feed, standard output) when it failed.
    void run(int op);
    // The root, when it is known only on the thread that calls run(): set it
    // there, before run().
    void setFolder(const QDir& folder) { folder_ = folder; }

    const QString& status1() const { return status1_; }
    const QString& status2() const { return status2_; }
    double progress() const { return progress_.load(); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The tool's program: QUILLOBARTE_BACKUP_TOOL when set, else
    // idevicebackup2 from PATH; empty when neither is found.
    static QString programPath();
    // The command line of op for udid and the root folder path.
    static QStringList arguments(int op, const QString& udid, const QString& root);
    // A device id as the tool and the backup folder's name take it: 40 hex
    // digits, or 8 and 16 hex digits joined by "-".
    static bool isValidUdid(const QString& udid);
    // Seconds a backup is expected to take, from the "com.apple.disk_usage"
    // dictionary: 0.03 s per MB in use, 60 s when the device gave nothing
    // (or figures no disk has).
    static int durationEstimate(const CFType& diskUsage);
    // elapsed / estimate * 99, capped at 99 (also for an estimate of 0).
    static double progressEstimate(qint64 elapsedSecs, int estimateSecs);

signals:
    void update(double pg, QString status1, QString status2);

public slots:
    // Any thread: the tool gets SIGTERM at the next poll step.
    void cancel();

private:
    int readEstimate() const;

    QString device_;
    QString udid_;
    QDir folder_;
    QString status1_;
    QString status2_;
    std::atomic<double> progress_{0};
    std::atomic<bool> cancel_{false};
    Clock clock_;
};

// Ends the dialog's error text (plain text) unless a specific tip replaced it.
QString backupToolRestartNote();
