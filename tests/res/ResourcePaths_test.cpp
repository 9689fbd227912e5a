// Every resource picture or file the code names must be built into the
// resources, and a picture must decode: a missing one shows as an action
// without icon, or fails at run time. Literal prefixes ending in '/' name
// folders, which must exist too.
#include "TestHelpers.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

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

// Checks each resource literal quoted in text (found at where).
class LiteralCheck {
public:
    void scan(const QString& text, const QString& where) {
        static const QRegularExpression literal(QStringLiteral("\"(:/?res/[^\"]*)\""));
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString resource = canonical(m.next().captured(1));
            ++seen;
            if (resource == kCompanionPackage)
                continue;
            const QFileInfo info(resource);
            const bool present = resource.endsWith(QLatin1Char('/')) ? info.isDir() : info.isFile();
            if (!present)
                missing << QStringLiteral("%1 (%2)").arg(resource, where);
            else if (isPicture(resource) && QImage(resource).isNull())
                missing << QStringLiteral("%1 does not decode (%2)").arg(resource, where);
        }
    }

    int seen = 0;
    QStringList missing;
};

TEST(ResourcePaths, EveryResourceTheCodeNamesIsBuiltIn) {
    LiteralCheck check;
    for (const QString& folder : testutil::productSourceFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            check.scan(QString::fromUtf8(testutil::readFile(path)), path);
        }
    }
    EXPECT_GT(check.seen, 0) << "no resource literal found: wrong source folder?";
    EXPECT_TRUE(check.missing.isEmpty()) << check.missing.join(QLatin1Char('\n')).toStdString();
}

// Rich texts of the catalogue embed pictures (<img src=":res/...">): a
// missing one shows as a broken image in the dialog.
TEST(ResourcePaths, EveryPictureATranslationShowsIsBuiltIn) {
    LiteralCheck check;
    QFile f(testutil::sourcePath(QStringLiteral("res/i18n/en.ts")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            check.scan(xml.readElementText(QXmlStreamReader::IncludeChildElements), source);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(check.seen, 0) << "no translation names a picture: wrong catalogue?";
    EXPECT_TRUE(check.missing.isEmpty()) << check.missing.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
