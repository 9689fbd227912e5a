#pragma once
// Starting the disk write of a file's bytes without waiting for it, and
// waiting for it.
#include <QtGlobal>

class QFileDevice;
class QString;

// Hands length bytes of file from offset on to the disk now (Linux:
// sync_file_range), after flushing what Qt holds of them, so that the sync
// that makes the file durable at its end (QSaveFile::commit) finds them
// written instead of writing the whole file then. Only a head start: it
// waits for nothing, and a failure changes nothing.
void startWriteBack(QFileDevice& file, qint64 offset, qint64 length);

// Waits until what was written to the file at path, or to the folder at path
// (its entries: names created, renamed or removed), is on the disk. False
// when the path cannot be opened or the disk reports a failure.
bool syncToDisk(const QString& path);
