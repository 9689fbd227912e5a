#pragma once
// Small helpers shared by every test executable.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <ostream>

// Readable failure output for Qt strings in EXPECT_EQ.
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QByteArray& b, std::ostream* os);

namespace testutil {

// Path of a file below the source tree (fixtures kept next to the tests).
QString sourcePath(const QString& relative);

// The top-level folders of the source tree that hold product code (all but
// tests, benchmarks, simulators and build trees), as absolute paths.
QStringList productSourceFolders();

// Writes bytes to a file, creating missing folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The built English catalogue ":/en.qm" (the test links the resources),
// installed for this object's lifetime, so texts read as the user sees them.
class EnglishCatalogue {
public:
    EnglishCatalogue();
    ~EnglishCatalogue();
    EnglishCatalogue(const EnglishCatalogue&) = delete;
    EnglishCatalogue& operator=(const EnglishCatalogue&) = delete;

private:
    QTranslator translator_;
};

// While alive, no file this process writes grows past maxBytes: a write
// beyond fails (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 softLimit_ = 0;
    void (*signalHandler_)(int) = nullptr;
};

// While alive, the warnings this process logs (qWarning and above) are kept
// here, each its text as logged, instead of going to the log.
class WarningCapture {
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    QStringList lines() const;
};

// The longest a test waits for what a healthy run sees in moments, or lets a
// bounded wait of the code under test take. Only a failing test waits this
// long; a machine at many times its normal load stays far below it.
inline constexpr int kPatienceMs = 60000;

// Polls done() from this thread without delivering its events (for waits on
// workers and simulators); false once limitMs have passed.
bool waitUntil(const std::function<bool()>& done, int limitMs = kPatienceMs);

// stdout of Debian's /usr/bin/python3 running script with args; fails the
// test when the interpreter fails.
QByteArray runPython(const QString& script, const QStringList& args = {});

}  // namespace testutil
