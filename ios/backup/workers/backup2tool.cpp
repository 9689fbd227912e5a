#include "backup2tool.h"

#include "BackupToolOutput.h"
#include "ios/device/CFType.h"
#include "ios/device/mobiledevice.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kPollMs = 200;
constexpr int kStartMs = 60000;
// After SIGTERM the tool may close its connection to the device cleanly.
constexpr int kGraceMs = 3000;
// After SIGKILL: a tool stuck in the kernel (a hung device or mount) is left
// to QProcess, which gives up after its own bounded wait.
constexpr int kKillWaitMs = 5000;

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

struct ProcessStopper {
    void operator()(QProcess* p) const {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(kGraceMs)) {
                p->kill();
                p->waitForFinished(kKillWaitMs);
            }
        }
        delete p;
    }
};

}  // namespace

backup2tool::backup2tool(const QString& device, const QString& udid, const QDir& folder, QObject* parent)
    : QObject(parent), device_(device), udid_(udid), folder_(folder),
      clock_([] { return QDateTime::currentSecsSinceEpoch(); }) {}

backup2tool::~backup2tool() = default;

QString backup2tool::programPath() {
    const QString configured = qEnvironmentVariable("QUILLOBARTE_BACKUP_TOOL");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::findExecutable(QStringLiteral("idevicebackup2"));
}

QStringList backup2tool::arguments(int op, const QString& udid, const QString& root) {
    if (op == BACKUP2TOOL_BACKUP)
        return {QStringLiteral("-u"), udid, QStringLiteral("backup"), root};
    // The restore's flags can be set for a tool version that wants others.
    const QString flags = qEnvironmentVariable("QUILLOBARTE_BACKUP_RESTORE_FLAGS", QStringLiteral("--system"));
    return QStringList{QStringLiteral("-u"), udid, QStringLiteral("-s"), udid, QStringLiteral("restore")} +
           flags.split(QLatin1Char(' '), Qt::SkipEmptyParts) + QStringList{root};
}

bool backup2tool::isValidUdid(const QString& udid) {
    static const QRegularExpression re(QStringLiteral("^(?:[0-9A-Fa-f]{40}|[0-9A-Fa-f]{8}-[0-9A-Fa-f]{16})$"));
    return re.match(udid).hasMatch();
}

int backup2tool::durationEstimate(const CFType& diskUsage) {
    if (!diskUsage.isDictionary())
        return 60;
    qint64 used = 0;
    if (qSubOverflow(diskUsage.value(QStringLiteral("TotalDataCapacity")).toLongLong(),
                     diskUsage.value(QStringLiteral("AmountDataAvailable")).toLongLong(), &used))
        return 60;
    const qint64 usedMB = used / 1024 / 1024;
    // Past some 70 petabytes the figures are not a disk's.
    return usedMB > 0 && usedMB <= std::numeric_limits<int>::max() / 0.03 ? int(double(usedMB) * 0.03) : 60;
}

double backup2tool::progressEstimate(qint64 elapsedSecs, int estimateSecs) {
    if (estimateSecs <= 0)
        return 99;
    return std::min(99.0, double(elapsedSecs) / estimateSecs * 99);
}

int backup2tool::readEstimate() const {
    try {
        const QList<CFType> values =
            mobiledevice_copy_values(device_, {QString()}, QStringLiteral("com.apple.disk_usage"));
        return durationEstimate(values.value(0));
    } catch (const std::exception&) {
        return 60;  // the estimate only paces the progress bar
    }
}

void backup2tool::cancel() { cancel_.store(true); }

void backup2tool::run(int op) {
    if (op != BACKUP2TOOL_BACKUP && op != BACKUP2TOOL_RESTORE)
        fail(QStringLiteral("unknown backup2tool_op."));
    if (!isValidUdid(udid_))
        fail(QStringLiteral("invalid device id."));
    // A cancel that came before the run is kept: the dialog's Cancel can
    // come before the worker thread gets here, and must still stop the tool.
    progress_.store(0);
    const int estimate = readEstimate();

    // The tool refuses a root that does not exist; what it writes is personal data.
    const QString root = folder_.absolutePath();
    if (!QDir().mkpath(root) ||
        !QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail(QStringLiteral("can not create the backup folder %1.").arg(root));

    const QString program = programPath();
    if (program.isEmpty())
        fail(QStringLiteral("can not start AppleMobileBackup process."));
    if (cancel_.load())
        return;
    std::unique_ptr<QProcess, ProcessStopper> proc(new QProcess);
    proc->setProgram(program);
    proc->setArguments(arguments(op, udid_, QDir::toNativeSeparators(root)));
    proc->start(QIODevice::ReadOnly);
    if (!proc->waitForStarted(kStartMs))
        fail(QStringLiteral("can not start AppleMobileBackup process."));

    const qint64 start = clock_();
    BackupToolOutput out, err;
    for (;;) {
        if (cancel_.load())
            return;  // the stopper ends the tool
        proc->waitForFinished(kPollMs);
        out.feed(proc->readAllStandardOutput());
        err.feed(proc->readAllStandardError());
        if (proc->state() == QProcess::NotRunning)
            break;
        const qint64 elapsed = std::max<qint64>(0, clock_() - start);
        double pg = progressEstimate(elapsed, estimate);
        if (out.percent())
            pg = std::max(pg, std::min(99.0, *out.percent()));
        pg = std::max(pg, progress_.load());  // never back
        progress_.store(pg);
        emit update(pg, status1_, tr("%1 seconds passed").arg(elapsed));
    }
    out.finish();
    err.finish();

    QString text = QString::fromUtf8(err.text()) + QLatin1Char('\n') + QString::fromUtf8(out.text());
    qDebug("backup tool output: %s", qUtf8Printable(text));
    const bool cleanExit = proc->exitStatus() == QProcess::NormalExit && proc->exitCode() == 0;
    if (cleanExit && !out.sawError() && !err.sawError())
        return;
    if (!cleanExit)
        text += proc->exitStatus() == QProcess::NormalExit
                    ? QStringLiteral("\nThe backup tool ended with exit code %1.").arg(proc->exitCode())
                    : QStringLiteral("\nThe backup tool crashed.");
    fail(text);
}

QString backupToolRestartNote() { return QStringLiteral("\n\nNote: You can restart your device to try again."); }
