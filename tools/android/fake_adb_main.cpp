// qv-fake-adb: answers the adb command lines the system uses from a scenario
// file (JSON) named by the environment variable QV_FAKE_ADB_SCENARIO, read
// afresh by every run so that a test can change the phone list between polls.
//
// Scenario keys (all optional):
//   "log":          file that gets one line per run: the arguments, blank-separated
//   "startServer":  output of "start-server"
//   "devices":      lines under "List of devices attached" (such as "R58M\tdevice")
//   "devicesStderr": text "devices" writes to standard error
//   "packages":     the phone's package names ("pm list packages")
//   "packagesFail": make the package listing fail
//   "install":      output of "install" (default "Success"); a "Success" adds
//                   the companion app to "packages" and writes the scenario back
//   "companionPort": control port of the simulated app that a broadcast to the
//                   companion app is relayed to, when the app is in "packages"
//   "hang":         commands ("devices", "install", "forward --remove", ...) that
//                   never end: a verb, or a verb and its first argument
//   "forwardFail":  make "forward" fail
#include "SimSocket.h"

#include <QFile>
#include <QSaveFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

const QString kCompanion = QStringLiteral("com.quillobarte.datasync");
const QString kReceiver = QStringLiteral("com.quillobarte.datasync/.AdbSyncBroadcastReceiver");

struct Scenario {
    QString path;
    QJsonObject json;
    QString str(const char* key, const QString& fallback = {}) const {
        return json.contains(QLatin1String(key)) ? json.value(QLatin1String(key)).toString() : fallback;
    }
    QStringList list(const char* key) const {
        QStringList out;
        for (const QJsonValue& v : json.value(QLatin1String(key)).toArray())
            out << v.toString();
        return out;
    }
    // Replaces the file in one step, so that a run beside this one (a
    // watcher's poll) never reads half a scenario.
    void save() const {
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QJsonDocument(json).toJson());
            f.commit();
        }
    }
};

int out(const QString& text, int code = 0) {
    std::fputs(text.toUtf8().constData(), stdout);
    return code;
}
int err(const QString& text, int code = 1) {
    std::fputs(text.toUtf8().constData(), stderr);
    return code;
}

QString valueAfter(const QStringList& args, const QString& flag) {
    const qsizetype i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

int broadcast(const Scenario& s, const QStringList& args) {
    const QString component = valueAfter(args, QStringLiteral("-n"));
    const QString data = valueAfter(args, QStringLiteral("-d"));
    out(QStringLiteral("Broadcasting: Intent { dat=%1 flg=0x400000 cmp=%2 }\n").arg(data, component));
    const int port = s.json.value(QLatin1String("companionPort")).toInt();
    // Only the app's own receiver starts a service; a broadcast to any other
    // component reaches nothing, as on a phone.
    if (component == kReceiver && s.list("packages").contains(kCompanion) && port > 0) {
        // The app's receiver starts the service: the simulated app takes the
        // same request on its control port.
        const int fd = simsocket::connect(QStringLiteral("127.0.0.1"), quint16(port), 5000);
        if (fd >= 0) {
            QByteArray reply;
            simsocket::sendAll(fd, data.toUtf8() + '\n');
            simsocket::readLine(fd, &reply, 10000);
            simsocket::close(fd);
        }
    }
    return out(QStringLiteral("Broadcast completed: result=0\n"));
}

int shell(const Scenario& s, const QStringList& args) {
    const QStringList rest = args.mid(args.indexOf(QStringLiteral("shell")) + 1);
    if (rest.mid(0, 3) == QStringList{QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages")}) {
        if (s.json.value(QLatin1String("packagesFail")).toBool())
            return err(QStringLiteral("Error: Could not access the Package Manager.  Is the system running?\n"), 1);
        QString text;
        for (const QString& p : s.list("packages"))
            text += QStringLiteral("package:%1\n").arg(p);
        return out(text);
    }
    if (rest.mid(0, 2) == QStringList{QStringLiteral("am"), QStringLiteral("broadcast")})
        return broadcast(s, rest);
    return err(QStringLiteral("/system/bin/sh: %1: not found\n").arg(rest.value(0)), 127);
}

int install(Scenario& s, const QStringList& args) {
    const QString apk = args.last();
    QFile f(apk);
    if (!f.exists())
        return err(QStringLiteral("adb: failed to stat %1: No such file or directory\n").arg(apk), 1);
    const QString answer = s.str("install", QStringLiteral("Success"));
    out(QStringLiteral("Performing Streamed Install\n%1\n").arg(answer));
    if (answer.trimmed().compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0) {
        QJsonArray packages = s.json.value(QLatin1String("packages")).toArray();
        if (!packages.contains(kCompanion))
            packages.append(kCompanion);
        s.json[QStringLiteral("packages")] = packages;
        s.save();
    }
    return 0;
}

bool knownDevice(const Scenario& s, const QString& serial) {
    for (const QString& line : s.list("devices")) {
        const QStringList t = line.simplified().split(QLatin1Char(' '));
        if (t.size() >= 2 && t[0] == serial && t[1] == QLatin1String("device"))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    Scenario s;
    s.path = qEnvironmentVariable("QV_FAKE_ADB_SCENARIO");
    QFile f(s.path);
    if (s.path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return err(QStringLiteral("fake adb: no scenario (QV_FAKE_ADB_SCENARIO)\n"), 1);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    f.close();
    // A broken scenario is an adb failure, never an empty phone list.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return err(QStringLiteral("fake adb: bad scenario: %1\n").arg(parseError.errorString()), 1);
    s.json = doc.object();

    const QString logPath = s.str("log");
    if (!logPath.isEmpty()) {
        QFile log(logPath);
        if (log.open(QIODevice::Append))
            log.write(args.join(QLatin1Char(' ')).toUtf8() + '\n');
    }

    QString serial;
    QStringList command = args;
    if (command.value(0) == QLatin1String("-s")) {
        serial = command.value(1);
        command = command.mid(2);
    }
    const QStringList hang = s.list("hang");
    if (hang.contains(command.value(0)) || hang.contains(command.mid(0, 2).join(QLatin1Char(' '))))
        for (;;)
            QThread::sleep(1);
    if (!serial.isEmpty() && !knownDevice(s, serial))
        return err(QStringLiteral("adb: device '%1' not found\n").arg(serial), 1);

    const QString verb = command.value(0);
    if (verb == QLatin1String("start-server"))
        return out(s.str("startServer"));
    if (verb == QLatin1String("kill-server"))
        return 0;
    if (verb == QLatin1String("devices")) {
        const QString stderrText = s.str("devicesStderr");
        if (!stderrText.isEmpty())
            err(stderrText, 0);
        QString text = QStringLiteral("List of devices attached\n");
        for (const QString& line : s.list("devices"))
            text += line + QLatin1Char('\n');
        return out(text + QLatin1Char('\n'));
    }
    if (verb == QLatin1String("forward")) {
        if (s.json.value(QLatin1String("forwardFail")).toBool())
            return err(QStringLiteral("adb: error: cannot bind listener: Address already in use\n"), 1);
        return command.value(1) == QLatin1String("--remove") ? 0 : out(command.value(1).mid(4) + QLatin1Char('\n'));
    }
    if (verb == QLatin1String("shell"))
        return shell(s, command);
    if (verb == QLatin1String("install") && command.size() >= 2)
        return install(s, command);
    return err(QStringLiteral("adb: unknown command %1\n").arg(verb), 1);
}
