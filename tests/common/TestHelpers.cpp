#include "TestHelpers.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

}  // namespace testutil
