// Every resource picture or file the code names must be built into the
// resources, and a picture must decode: a missing one shows as an action
// without icon, or fails at run time. Literal prefixes ending in '/' name
// folders, which must exist too.
#include "TestHelpers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The companion-app package is installed beside the program, not compiled in.
const QString kCompanionPackage = QStringLiteral(":/res/com.quillobarte.datasync.apk");

bool isPicture(const QString& resource) {
    return resource.endsWith(QLatin1String(".png")) || resource.endsWith(QLatin1String(".jpg"));
}

// ":res/x" and ":/res/x" name the same resource.
QString canonical(const QString& literal) {
    return literal.startsWith(QLatin1String(":/")) ? literal : QStringLiteral(":/") + literal.mid(1);
}

TEST(ResourcePaths, EveryReferencedResourceIsBuiltIn) {
    const QRegularExpression literal(QStringLiteral("\"(:/?res/[^\"]*)\""));
    QStringList missing;
    int seen = 0;
    for (const char* folder : {"platform", "core", "localdb", "shell", "android", "ios", "ui", "export"}) {
        QDirIterator it(testutil::sourcePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = QString::fromUtf8(testutil::readFile(path));
            for (auto m = literal.globalMatch(text); m.hasNext();) {
                const QString resource = canonical(m.next().captured(1));
                ++seen;
                if (resource == kCompanionPackage)
                    continue;
                const QFileInfo info(resource);
                const bool present = resource.endsWith(QLatin1Char('/')) ? info.isDir() : info.isFile();
                if (!present)
                    missing << QStringLiteral("%1 (%2)").arg(resource, path);
                else if (isPicture(resource) && QImage(resource).isNull())
                    missing << QStringLiteral("%1 does not decode (%2)").arg(resource, path);
            }
        }
    }
    EXPECT_GT(seen, 0) << "no resource literal found: wrong source folder?";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
