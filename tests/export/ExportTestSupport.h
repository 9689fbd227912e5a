#pragma once
// Helpers of the export tests: golden files kept in tests/export/data, and
// Debian's own programs (python3 with its csv module, pdftotext, pdfinfo) as
// independent readers of what we write. Python scripts run through
// contactfixture::runPython, a full disk is contactfixture::FileSizeLimit.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace exporttest {

// The golden file's bytes; with QV_UPDATE_GOLDEN=1 in the environment the
// golden file is first replaced by actual (run once after a deliberate
// change, then review the difference).
QByteArray golden(const QString& name, const QByteArray& actual);

// Runs program with arguments; fails the test unless it exits with 0.
// Returns its standard output.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

// The file's CSV records as Python's csv module reads them.
QList<QStringList> pythonCsv(const QString& path);
// Text and page count of a PDF as poppler reads them.
QString pdfText(const QString& path);
int pdfPages(const QString& path);

}  // namespace exporttest
