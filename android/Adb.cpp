#include "Adb.h"

#include "CancelScope.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

QString latin1UpToNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toUtf8().toStdString()); }

QStringList lines(const QString& text) { return text.split(QLatin1Char('\n')); }

const QString kRunFailed = QStringLiteral("run adb failed.");

}  // namespace

QString Adb::program() {
    const QString configured = qEnvironmentVariable("QUILLOBARTE_ADB");
    return configured.isEmpty() ? QStringLiteral("adb") : configured;
}

Adb::Result Adb::run(const QStringList& args, int timeoutMs, bool* started) {
    QProcess process;
    process.start(program(), args, QIODevice::ReadWrite);
    *started = process.waitForStarted(kStartTimeoutMs);
    if (!*started)
        return {};
    process.closeWriteChannel();
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.waitForFinished(CancelScope::kSliceMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (CancelScope::requested() || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(kStartTimeoutMs);
            CancelScope::check();
            fail(QStringLiteral("adb %1 did not end within %2 s.").arg(args.join(QLatin1Char(' '))).arg(timeoutMs / 1000));
        }
    }
    Result r;
    r.err = latin1UpToNul(process.readAllStandardError());
    r.out = latin1UpToNul(process.readAllStandardOutput());
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return r;
}

QString Adb::exec(const QStringList& args, bool throwOnError, int timeoutMs) {
    bool started = false;
    const Result r = run(args, timeoutMs, &started);
    if (!started) {
        if (throwOnError)
            fail(kRunFailed);
        return kRunFailed;
    }
    if (r.err.isEmpty())
        return r.out;
    if (throwOnError)
        fail(r.err);
    return r.err + QLatin1Char('\n') + r.out;
}

void Adb::forward(const QString& serial, int localPort, int remotePort) {
    exec({QStringLiteral("-s"), serial, QStringLiteral("forward"), QStringLiteral("tcp:%1").arg(localPort),
          QStringLiteral("tcp:%1").arg(remotePort)},
         true);
}

void Adb::removeForward(const QString& serial, int localPort, int timeoutMs) {
    try {
        exec({QStringLiteral("-s"), serial, QStringLiteral("forward"), QStringLiteral("--remove"),
              QStringLiteral("tcp:%1").arg(localPort)},
             false, timeoutMs);
    } catch (const std::exception&) {
    }
}

QList<AdbDevice> Adb::devices() { return parseDevices(exec({QStringLiteral("devices")}, true)); }

QList<AdbDevice> Adb::parseDevices(const QString& output) {
    QList<AdbDevice> list;
    const QStringList all = lines(output);
    auto it = std::find_if(all.begin(), all.end(), [](const QString& l) {
        return l.trimmed().compare(QLatin1String("List of devices attached"), Qt::CaseInsensitive) == 0;
    });
    if (it == all.end())
        return list;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (++it; it != all.end(); ++it) {
        const QString line = it->trimmed();
        // White space separates the fields, so "192.168.1.5:5555" stays one
        // serial; "* daemon ..." lines are adb talking about itself.
        const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
        if (tokens.size() < 2 || line.startsWith(QLatin1Char('*')))
            continue;
        list.append(AdbDevice{line, tokens[0], tokens[1]});
    }
    return list;
}

QSet<QString> Adb::packages(const QString& serial) {
    bool started = false;
    const Result r = run({QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("pm"),
                          QStringLiteral("list"), QStringLiteral("packages")},
                         kDefaultTimeoutMs, &started);
    if (!started)
        fail(kRunFailed);
    const QSet<QString> names = parsePackages(r.out);
    if (r.exitCode != 0 || names.isEmpty())
        fail(QStringLiteral("Listing the apps of the phone failed: %1")
                 .arg((r.err + QLatin1Char('\n') + r.out).trimmed()));
    return names;
}

QSet<QString> Adb::parsePackages(const QString& output) {
    QSet<QString> names;
    static const QString prefix = QStringLiteral("package:");
    for (const QString& raw : lines(output)) {
        const QString line = raw.trimmed();
        if (line.startsWith(prefix)) {
            const QString name = line.mid(prefix.size()).trimmed();
            if (!name.isEmpty())
                names.insert(name);
        }
    }
    return names;
}

bool Adb::hasSuccessLine(const QString& output) {
    const QStringList all = lines(output);
    return std::any_of(all.begin(), all.end(), [](const QString& l) {
        return l.trimmed().compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
    });
}

bool Adb::hasErrorLine(const QString& output) {
    const QStringList all = lines(output);
    return std::any_of(all.begin(), all.end(),
                       [](const QString& l) { return l.trimmed().toLower().startsWith(QLatin1String("error:")); });
}

void Adb::install(const QString& serial, const QString& apkPath) {
    const QString output =
        exec({QStringLiteral("-s"), serial, QStringLiteral("install"), apkPath}, false, kInstallTimeoutMs);
    if (!hasSuccessLine(output))
        fail(output);
}

void Adb::uninstall(const QString& serial, const QString& package) {
    const QString output = exec({QStringLiteral("-s"), serial, QStringLiteral("uninstall"), package}, true);
    if (!hasSuccessLine(output))
        fail(output);
}

void Adb::am(const QString& serial, const QString& command, const QString& component, const QString& action,
             const QString& data, const QStringList& categories, const QString& type) {
    QStringList args{QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("am"), command};
    auto pair = [&args](const char* flag, const QString& value) {
        if (!value.isEmpty())
            args << QString::fromLatin1(flag) << value;
    };
    pair("-n", component);
    pair("-a", action);
    pair("-d", data);
    for (const QString& c : categories)
        pair("-c", c);
    pair("-t", type);
    const QString output = exec(args, false);
    if (hasErrorLine(output))
        fail(output);
}

QString Adb::logcat(const QString& serial) {
    return exec({QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("logcat"), QStringLiteral("-d")},
                false);
}

void Adb::forceStop(const QString& serial, const QString& package) {
    exec({QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("am"), QStringLiteral("force-stop"),
          package},
         false);
}
