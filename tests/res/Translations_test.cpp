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

#include <algorithm>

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

// The code with its comments blanked out; string and character literals stay.
QString withoutComments(const QString& code) {
    QString out = code;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i), next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/')
                state = Line;
            else if (c == u'/' && next == u'*')
                state = Block;
            else if (c == u'"')
                state = String;
            else if (c == u'\'')
                state = Char;
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                state = Code;
                ++i;
            }
            break;
        case String:
        case Char:
            if (c == u'\\')
                ++i;
            else if (c == (state == String ? u'"' : u'\''))
                state = Code;
            break;
        }
        if ((state == Line || state == Block) && c != u'\n')
            out[i] = u' ';
    }
    return out;
}

// The argument that starts at from, up to its comma or closing parenthesis.
QString argumentAt(const QString& code, qsizetype from) {
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth-- == 0)
            return code.mid(from, i - from).trimmed();
        else if (c == u',' && depth == 0)
            return code.mid(from, i - from).trimmed();
    }
    return code.mid(from).trimmed();
}

// lupdate reads only a literal text of tr() or translate(): a text the code
// computes would escape the check above. The exceptions are the product's
// name (plain English, shown as it is) and the node names of the device
// tree, a table marked with QT_TRANSLATE_NOOP.
TEST(Translations, EveryTranslatedTextIsALiteralTheCheckSees) {
    struct Allowed {
        QString file;  // empty: any file
        QString argument;
    };
    const QList<Allowed> allowed = {{{}, QStringLiteral("buildconfig::productName")},
                                    {QStringLiteral("shell/ItemModelMain.cpp"), QStringLiteral("k.text")}};
    static const QRegularExpression call(
        QStringLiteral("(?<![\\w.>])tr\\s*\\(|\\b(?:QCoreApplication|QGuiApplication|QApplication)::translate\\s*\\("));
    const QDir root(testutil::sourcePath(QString()));
    QStringList computed;
    for (const QString& folder : testutil::productSourceFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = root.relativeFilePath(path);
            const QString code = withoutComments(QString::fromUtf8(testutil::readFile(path)));
            for (auto m = call.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                qsizetype at = found.capturedEnd();
                if (found.captured().contains(QLatin1String("translate")))  // past the context
                    at = code.indexOf(u',', at) + 1;
                const QString text = argumentAt(code, at);
                if (text.startsWith(u'"') || text.isEmpty())
                    continue;
                const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const Allowed& a) {
                    return a.argument == text && (a.file.isEmpty() || a.file == file);
                });
                const qsizetype line = code.left(found.capturedStart()).count(u'\n') + 1;
                if (!known)
                    computed << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text);
            }
        }
    }
    EXPECT_TRUE(computed.isEmpty()) << computed.join(QLatin1Char('\n')).toStdString();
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
