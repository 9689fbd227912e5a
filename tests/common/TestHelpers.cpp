#include "TestHelpers.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace testutil {

QString sourcePath(const QString& relative) {
    return QString::fromUtf8(buildconfig::sourceDir) + QLatin1Char('/') + relative;
}

QStringList productSourceFolders() {
    static const QStringList notProduct = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("tools"),
                                           QStringLiteral("cmake"), QStringLiteral("scripts")};
    QStringList folders;
    const QDir root(QString::fromUtf8(buildconfig::sourceDir));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!notProduct.contains(name) && !name.startsWith(QLatin1String("build")))
            folders << root.filePath(name);
    return folders;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

EnglishCatalogue::EnglishCatalogue() {
    EXPECT_TRUE(translator_.load(QStringLiteral(":/en.qm"))) << "the test does not link the resources";
    QCoreApplication::installTranslator(&translator_);
}

EnglishCatalogue::~EnglishCatalogue() { QCoreApplication::removeTranslator(&translator_); }

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

FileSizeLimit::FileSizeLimit(qint64 maxBytes) {
    // The signal would end the process; ignored, the write fails instead.
    signalHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    softLimit_ = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(maxBytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(softLimit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signalHandler_);
}

namespace {

QMutex gCaptureLock;
QStringList gCaptured;
QtMessageHandler gHandlerBefore = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        gHandlerBefore(type, context, text);
        return;
    }
    const QMutexLocker locked(&gCaptureLock);
    gCaptured << text;
}

}  // namespace

WarningCapture::WarningCapture() {
    const QMutexLocker locked(&gCaptureLock);
    gCaptured.clear();
    gHandlerBefore = qInstallMessageHandler(capture);
}

WarningCapture::~WarningCapture() { qInstallMessageHandler(gHandlerBefore); }

QStringList WarningCapture::lines() const {
    const QMutexLocker locked(&gCaptureLock);
    return gCaptured;
}

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    for (const QDeadlineTimer limit(limitMs); !done();) {
        if (limit.hasExpired())
            return done();
        QThread::msleep(5);
    }
    return true;
}

QByteArray runPython(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(kPatienceMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

}  // namespace testutil
