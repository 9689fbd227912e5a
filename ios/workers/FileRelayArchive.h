#pragma once
// The archive a device's file relay sends (any format and compression
// libarchive reads), unpacked into a folder. Entries are taken by their file
// type (mode & 0xF000): folders and regular files only; links, devices and
// the like are skipped, so nothing unpacked is a link. Absolute paths and
// paths with ".." parts are skipped; the characters : * ? " < > | are dropped
// from names. Files get the entry's access and modification times.
#include <QString>

class ProgressForm;

// The entry's path below the target folder: a leading "./" and the
// characters above removed, "." parts dropped; empty for an absolute path or
// one with a ".." part.
QString fileRelayEntryPath(const QString& raw);

// Entries an archive may hold: a device's user databases come in a few
// hundred; empty entries cost no bytes of the budget below, but a file each.
inline constexpr int kMaxFileRelayEntries = 20000;

// Unpacks the archive file into target (made when missing), which should be
// a new folder. buffer (bufferSize bytes) carries every block. Reports each
// entry and block to form (may be null) and throws the integer -1 when it
// has been cancelled. Throws std::runtime_error (UTF-8) when the archive
// cannot be opened or read to its end (a cut or damaged archive), when a
// file ends before its size, when a file cannot be written, when the files
// would take more than maxBytes together ("the archive unpacks to more than
// %L1MB, the free space of %2.": maxBytes in MiB, target), before any byte
// past the cap is written, and at the entry after kMaxFileRelayEntries ("the
// archive holds more than %L1 entries.").
void unpackFileRelayArchive(const QString& archivePath, const QString& target, char* buffer, qint64 bufferSize,
                            qint64 maxBytes, ProgressForm* form);
