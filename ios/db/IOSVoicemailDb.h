#pragma once
// The voicemail of a backup ("voicemail.db"). Each record carries its
// voicemail number (the row id) as its audio handle, which the backup's
// manifest maps to the audio file (BackupManifest::voicemails), so a record
// never holds an address into the manifest. Opened read-only. Used by one thread.
#include "localdb/IVoicemailDb.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QDir>

class BackupManifest;

class IOSVoicemailDb : public IVoicemailDb {
public:
    // manifest: not owned, outlives the reader. Opens nothing.
    IOSVoicemailDb(BackupManifest* manifest, const QDir& folder);
    ~IOSVoicemailDb() override;

    // Throws std::runtime_error "Cannot find voicemail.db." when the backup
    // has no voicemail, SqliteError when the file does not open.
    void open();
    qint64 count();
    // In the database's order. fileName is the audio file's name and
    // audioNode the voicemail number when the backup holds the audio; empty
    // and 0 when it does not.
    QList<_Voicemail> load() override;

private:
    BackupManifest* manifest;
    QDir folder;
    Sqlite3DB database;
};
