#pragma once
// What the device backup and restore workers share: the backup tool driver
// they own (created here, on the GUI thread, without a parent), its progress
// reaching the dialog, and the dialog's Cancel reaching the tool.
#include <QDir>
#include <QThread>

class IOSDevice;
class ProgressForm;
class backup2tool;

class BackupToolThread : public QThread {
    Q_OBJECT
public:
    ~BackupToolThread() override;

    // The backup root: the device's backup is its sub-folder named by the
    // device's UniqueDeviceID.
    const QDir& rootDir() const { return root_; }
    // The driver, for tests that set its clock.
    backup2tool* tool() const { return tool_; }

public slots:
    // The tool's estimate as a whole percent; the dialog keeps its status and
    // shows its default progress text.
    void backupUpdate(double pg, QString status1, QString status2);

protected:
    // device must outlive the thread.
    BackupToolThread(IOSDevice* device, const QDir& root, ProgressForm* form, QObject* parent);
    // Sets the root on the worker's thread, before the tool runs.
    void setRoot(const QDir& root);
    // Runs the tool for op (backup2tool.h) on the worker's thread. False when
    // Cancel came while it asked the device for the run's estimate, which
    // then stops at its next step; a Cancel later stops the tool itself.
    bool runTool(int op);

    IOSDevice* device_;
    ProgressForm* form_;
    QDir root_;
    backup2tool* tool_;
};
