/*
 * Supports the export tests with an English translation catalogue installed once for the whole
 * test program, golden files, and runners for outside programs whose output serves as an
 * independent reading. run starts a program, feeds it input, and fails the test when the program
 * can't start or exits nonzero. pythonCsv, pdfText and pdfPages build on run or on
 * contactfixture::runPython and turn the output into Qt values.
 */
#include "ExportTestSupport.h"

#include "ContactFixtures.h"
#include "TestHelpers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The threads' messages as the user reads them: the English catalogue.
class EnglishCatalogue : public ::testing::Environment {
public:
    // The catalogue is installed only if :/en.qm loads; otherwise tr() keeps returning the source
    // texts.
    void SetUp() override {
        if (translator_.load(QStringLiteral(":/en.qm")))
            QCoreApplication::installTranslator(&translator_);
    }

private:
    // Held as a member so the translator outlives its installation. gtest owns the environment
    // until the program ends.
    QTranslator translator_;
};

// Registration happens during static initialisation, before any test runs.
const auto* const kCatalogue = ::testing::AddGlobalTestEnvironment(new EnglishCatalogue);

}  // namespace

namespace exporttest {

QByteArray golden(const QString& name, const QByteArray& actual) {
    const QString path = testutil::sourcePath(QStringLiteral("tests/export/data/") + name);
    // With QV_UPDATE_GOLDEN=1 the file is overwritten first, so the comparison that follows passes
    // on that run.
    if (qEnvironmentVariableIntValue("QV_UPDATE_GOLDEN") == 1)
        testutil::writeFile(path, actual);
    return testutil::readFile(path);
}

QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess p;
    p.start(program, arguments);
    // A program that can't start adds a failure and yields empty output.
    if (!p.waitForStarted(testutil::kPatienceMs)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    p.write(input);
    // Closing the write channel gives the program end of input, so one that reads stdin can
    // finish.
    p.closeWriteChannel();
    p.waitForFinished(testutil::kPatienceMs);
    // Standard error is read only to explain a nonzero exit code.
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << err.toStdString();
    return p.readAllStandardOutput();
}

QList<QStringList> pythonCsv(const QString& path) {
    const QByteArray json = contactfixture::runPython("import csv, json, sys\n"
                                   "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                   "    print(json.dumps(list(csv.reader(f))))\n",
                                   {path});
    QList<QStringList> rows;
    // Output that is not a JSON array gives no rows.
    for (const QJsonValue& row : QJsonDocument::fromJson(json).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        rows << cells;
    }
    return rows;
}

QString pdfText(const QString& path) {
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                               QStringLiteral("-")}));
}

int pdfPages(const QString& path) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 when pdfinfo printed no Pages line.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace exporttest
