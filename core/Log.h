#pragma once
// The run's log: one UTF-8 line per Qt message in "log-yyyyMMdd.txt" inside
// the log folder, flushed at once; debug lines are also echoed on standard
// output. Lines from concurrent threads never interleave.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Remembers folder, deletes all but the keep last plain files in name order,
// and installs logMessageHandler. Called once by start-up.
void installLogHandler(const QString& folder, int keep);
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
// The bytes and a line feed on standard output.
void debugPrint(const QByteArray& message);
