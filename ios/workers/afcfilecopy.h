#pragma once
// Whole-file copies from a device's file service without progress, for
// workers that fetch a device's databases. Both run on the caller's thread
// on a connection the caller owns and throws std::runtime_error when a copy
// fails part-way; the local file is then removed. false only when the device
// file does not exist or cannot be opened (nothing is written locally).
#include <QString>

class AfcConnection;

// Copies devicePath to localPath; a short or failed read and a failed local
// write throw, so a copy is whole or absent.
bool downloadAfcFile(AfcConnection& connection, const QString& devicePath, const QString& localPath);
// A SQLite database with its "-shm" and "-wal" companions as the device has
// them; companions left beside localPath by an earlier copy are removed
// first, so a stale journal never meets a newer database.
bool downloadAfcSqliteDb(AfcConnection& connection, const QString& devicePath, const QString& localPath);
