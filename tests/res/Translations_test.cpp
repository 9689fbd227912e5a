// Every "IDS_" key the code uses must be in the catalogue, and the catalogue
// must be built into the resources as ":/en.qm".
#include "TestHelpers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QSet<QString> catalogueKeys() {
    QSet<QString> keys;
    QFile f(testutil::sourcePath(QStringLiteral("res/i18n/en.ts")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("source"))
            keys.insert(xml.readElementText());
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return keys;
}

TEST(Translations, EveryKeyInCodeIsInTheCatalogue) {
    const QSet<QString> keys = catalogueKeys();
    const QRegularExpression key(QStringLiteral("\"(IDS_[A-Za-z0-9_%]+)\""));
    QStringList missing;
    for (const char* folder : {"platform", "core", "localdb", "shell", "android", "ios", "ui", "export"}) {
        QDirIterator it(testutil::sourcePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = QString::fromUtf8(testutil::readFile(path));
            for (auto m = key.globalMatch(text); m.hasNext();) {
                const QString k = m.next().captured(1);
                if (!keys.contains(k))
                    missing << QStringLiteral("%1 (%2)").arg(k, path);
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST(Translations, CatalogueIsBuiltIn) {
    QTranslator t;
    ASSERT_TRUE(t.load(QStringLiteral(":/en.qm")));
    EXPECT_FALSE(t.translate("QObject", "IDS_NONE_INSTALL_ITUNES").isEmpty());
}

}  // namespace
