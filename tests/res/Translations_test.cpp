// Every key the code shows must resolve in the built catalogue ":/en.qm", and
// under the translation context the code asks it in: a key filed under
// another class shows as the raw key.
#include "TestHelpers.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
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

// A text that needs the catalogue: a key, or a text of the form designs;
// plain English literals show as they are.
bool needsCatalogue(const QString& source) {
    if (source.startsWith(QLatin1String("IDS_")))
        return true;
    for (const QChar c : source)
        if (c.unicode() > 127)
            return true;
    return false;
}

struct TrCall {
    QString context, source, disambiguation, location;
    bool numerus = false;
};

// What lupdate, Qt's own C++ scanner, finds in the product code: each tr()
// and translate() call with the context it resolves to at run time.
QList<TrCall> trCallsInCode() {
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("scan.ts"));
    QProcess lupdate;
    lupdate.start(QStringLiteral(QV_LUPDATE), QStringList{QStringLiteral("-silent"), QStringLiteral("-extensions"),
                                                         QStringLiteral("cpp,h")}
                                                  + testutil::productSourceFolders()
                                                  + QStringList{QStringLiteral("-ts"), scan});
    EXPECT_TRUE(lupdate.waitForFinished(600000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    QList<TrCall> calls;
    QFile f(scan);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "lupdate wrote no scan";
    QXmlStreamReader xml(&f);
    QString context;
    TrCall call;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("message"))
                call = TrCall{context, {}, {}, {}, xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes")};
            else if (xml.name() == QLatin1String("location") && call.location.isEmpty())
                call.location = xml.attributes().value(QLatin1String("filename")).toString() + QLatin1Char(':')
                                + xml.attributes().value(QLatin1String("line")).toString();
            else if (xml.name() == QLatin1String("source"))
                call.source = xml.readElementText();
            else if (xml.name() == QLatin1String("comment"))
                call.disambiguation = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            calls << call;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return calls;
}

TEST(Translations, EveryKeyTheCodeTranslatesResolvesUnderItsOwnContext) {
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(":/en.qm")));
    const QList<TrCall> calls = trCallsInCode();
    ASSERT_FALSE(calls.isEmpty()) << "lupdate found no tr() call: wrong source folders?";
    QStringList missing;
    for (const TrCall& c : calls) {
        if (!needsCatalogue(c.source))
            continue;
        const QByteArray context = c.context.toUtf8(), source = c.source.toUtf8(),
                         disambiguation = c.disambiguation.toUtf8();
        const QString text = catalogue.translate(context.constData(), source.constData(),
                                                 c.disambiguation.isEmpty() ? nullptr : disambiguation.constData(),
                                                 c.numerus ? 1 : -1);
        if (text.isEmpty())
            missing << QStringLiteral("%1 :: %2 (%3)").arg(c.context, c.source, c.location);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

// Keys kept in tables and translated later are not tr() calls: each must at
// least be in the catalogue.
TEST(Translations, EveryKeyInCodeIsInTheCatalogue) {
    const QSet<QString> keys = catalogueKeys();
    const QRegularExpression key(QStringLiteral("\"(IDS_[A-Za-z0-9_%]+)\""));
    QStringList missing;
    for (const QString& folder : testutil::productSourceFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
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
