#include "core/Log.h"

#include "TestHelpers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

QString todaysLog(const QString& folder) {
    return QDir(folder).filePath(
        QStringLiteral("log-%1.txt").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

// The handler is process-wide: every case runs in its own fresh folder, and the
// file of the first case stays open, so each case checks its own lines.
TEST(Log, PrunesToNewestAndWritesWholeLinesFromManyThreads) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("qlogs"));
    testutil::writeFile(folder + QStringLiteral("/a.txt"), "foreign");
    for (int d = 1; d <= 12; ++d)
        testutil::writeFile(folder + QStringLiteral("/log-201401%1.txt").arg(d, 2, 10, QLatin1Char('0')), "old\n");
    installLogHandler(folder, 10);
    const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), 10);
    EXPECT_EQ(left.first(), QStringLiteral("log-20140103.txt"));  // a.txt, the 1st and 2nd went first

    qDebug().noquote() << QString::fromUtf8("grüße %1 %2");
    qWarning("warn");
    std::vector<QThread*> threads;
    for (int t = 0; t < 8; ++t) {
        threads.push_back(QThread::create([t] {
            for (int i = 0; i < 1000; ++i)
                qCritical().noquote() << QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, QLatin1Char('x'));
        }));
        threads.back()->start();
    }
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    qInstallMessageHandler(nullptr);

    const QStringList lines = QString::fromUtf8(testutil::readFile(todaysLog(folder))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8002);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(D \\d\\d:\\d\\d:\\d\\d\\) grüße %1 %2$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("(W ")) && lines[1].endsWith(QStringLiteral(") warn")));
    const QRegularExpression whole(QStringLiteral("^\\(C \\d\\d:\\d\\d:\\d\\d\\) thread \\d line \\d+ x{40}$"));
    for (int i = 2; i < lines.size(); ++i)
        ASSERT_TRUE(whole.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

// Standard output goes into a file while this lives.
class StdoutToFile {
public:
    explicit StdoutToFile(const QString& path) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutToFile() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

private:
    int saved_;
};

// Debug lines are echoed as they stand; informational lines (Qt's own among
// them) and the other levels go to the file alone.
TEST(Log, EchoesOnlyDebugLinesOnStandardOutput) {
    QTemporaryDir dir;
    installLogHandler(dir.filePath(QStringLiteral("qlogs")), 10);
    const QString out = dir.filePath(QStringLiteral("stdout.txt"));
    {
        StdoutToFile redirect(out);
        qDebug("~Monitor begin");
        qInfo("set-up report");
        qWarning("warning");
        qCritical("critical");
    }
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(testutil::readFile(out), QByteArray("~Monitor begin\n"));
}

}  // namespace
