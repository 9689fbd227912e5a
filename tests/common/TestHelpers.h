#pragma once
// Small helpers shared by every test executable.
#include <QByteArray>
#include <QString>

#include <functional>
#include <ostream>

// Readable failure output for Qt strings in EXPECT_EQ.
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QByteArray& b, std::ostream* os);

namespace testutil {

// Path of a file below the source tree (fixtures kept next to the tests).
QString sourcePath(const QString& relative);

// Writes bytes to a file, creating missing folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The longest a test waits for what a healthy run sees in moments, or lets a
// bounded wait of the code under test take. Only a failing test waits this
// long; a machine at many times its normal load stays far below it.
inline constexpr int kPatienceMs = 60000;

// Polls done() from this thread without delivering its events (for waits on
// workers and simulators); false once limitMs have passed.
bool waitUntil(const std::function<bool()>& done, int limitMs = kPatienceMs);

}  // namespace testutil
