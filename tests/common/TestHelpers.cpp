#include "TestHelpers.h"

#include "BuildConfig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace testutil {

QString sourcePath(const QString& relative) {
    return QString::fromUtf8(buildconfig::sourceDir) + QLatin1Char('/') + relative;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    for (const QDeadlineTimer limit(limitMs); !done();) {
        if (limit.hasExpired())
            return done();
        QThread::msleep(5);
    }
    return true;
}

}  // namespace testutil
