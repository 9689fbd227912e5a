#include "Log.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTime>

#include <cstdio>
#include <cstdlib>

namespace {

struct LogState {
    QMutex mutex;
    QString folder;
    QFile file;
};

LogState& state() {
    static LogState s;
    return s;
}

void pruneOldFiles(const QString& folder, int keep) {
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + keep < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
}

const char* levelTag(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return "D";
    case QtWarningMsg:
        return "W";
    case QtCriticalMsg:
        return "C";
    case QtFatalMsg:
        return "F";
    }
    return "D";
}

}  // namespace

void debugPrint(const QByteArray& message) {
    std::fprintf(stdout, "%s\n", message.constData());
    std::fflush(stdout);
}

void installLogHandler(const QString& folder, int keep) {
    {
        QMutexLocker lock(&state().mutex);
        state().folder = folder;
    }
    pruneOldFiles(folder, keep);
    qInstallMessageHandler(logMessageHandler);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    LogState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (!s.file.isOpen()) {
            QDir().mkpath(s.folder);
            const QString name = QStringLiteral("log-%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            s.file.setFileName(QDir(s.folder).filePath(name));
            if (!s.file.open(QIODevice::ReadWrite | QIODevice::Append))
                s.file.setFileName(QString());
        }
        // Only debug lines are echoed; informational ones (among them Qt's
        // own, such as the web engine's set-up report) go to the file alone.
        if (type == QtDebugMsg)
            debugPrint(message.toUtf8());
        if (s.file.isOpen()) {
            // Built by concatenation: a message holding "%1" is written as it stands.
            const QString line = QStringLiteral("(") + QLatin1String(levelTag(type)) + QLatin1Char(' ')
                                 + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(") ")
                                 + message + QLatin1Char('\n');
            s.file.write(line.toUtf8());
            s.file.flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}
