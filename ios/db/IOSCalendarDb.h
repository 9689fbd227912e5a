#pragma once
// The calendars of a backup ("Calendar.sqlitedb") with their events. Opened
// read-only. Used by one thread.
#include "localdb/ICalendarDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>
#include <QStringList>

class BackupManifest;

class IOSCalendarDb : public ICalendarDb {
public:
    // manifest: not owned, outlives the reader. Opens nothing.
    IOSCalendarDb(BackupManifest* manifest, const QDir& folder);
    ~IOSCalendarDb() override;

    // Throws std::runtime_error "Cannot find Calendar.sqlitedb" when the
    // backup has no calendars, SqliteError when the file does not open.
    void open();
    // Events that are not generated birthdays (their calendar not checked).
    qint64 count();
    // Calendars by ascending id, each with its events: one per calendar item,
    // with the rule of its first recurrence row, and its locations appended
    // to the summary line by line.
    QList<_Calendar> load() override;

    QStringList locationTitles(qint64 itemId);

private:
    BackupManifest* manifest;
    QDir folder;
    Sqlite3DB database;
};
