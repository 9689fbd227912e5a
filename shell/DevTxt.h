#pragma once
// "dev.txt", the description of an offline device folder under
// "virtual_android" or "virtual_ios": key=value pairs separated by ";".
#include <QByteArray>
#include <QHash>
#include <QString>

namespace devtxt {
// The pairs of the file's bytes up to the first NUL, read as Latin-1. Keys
// and values are taken exactly as they stand (no trimming); a later pair of
// the same key wins.
QHash<QString, QString> parse(const QByteArray& bytes);
// The pairs of "dev.txt" in folder; empty when the file is missing or
// unreadable.
QHash<QString, QString> read(const QString& folder);
}  // namespace devtxt
