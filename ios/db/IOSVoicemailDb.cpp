/*
 * Reads voicemail records from a backup. open finds voicemail.db through the manifest. load pairs
 * each row with its audio file by looking up the row id in the manifest's voicemail map, and
 * stores that row id as the audio handle.
 */
#include "IOSVoicemailDb.h"

#include "core/epochtime.h"
#include "devicedb.h"
#include "ios/backup/BackupManifest.h"

#include <climits>

IOSVoicemailDb::IOSVoicemailDb(BackupManifest* manifest, const QDir& folder) : manifest(manifest), folder(folder) {}

IOSVoicemailDb::~IOSVoicemailDb() = default;

void IOSVoicemailDb::open() {
    if (!database.isOpen())
        devicedb::openBackupFile(database, folder, manifest->voicemailDbNode(), "Cannot find voicemail.db.");
}

qint64 IOSVoicemailDb::count() {
    open();
    Sqlite3Cursor c = database.queryThrow("select count(*) from voicemail");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<_Voicemail> IOSVoicemailDb::load() {
    open();
    QList<_Voicemail> list;
    Sqlite3Cursor c = database.queryThrow("select rowid, date, sender, duration from voicemail");
    while (c.moveNext()) {
        _Voicemail v;
        v.date = epochtime::fromUnixSeconds(c.getInt64(1));
        v.sender = c.getText(2);
        v.duration = c.getInt(3);
        const qint64 number = c.getInt64(0);
        const BackupTreeNode* audio =
            number > 0 && number <= INT_MAX ? manifest->voicemails().value(int(number)) : nullptr;
        if (audio) {
            v.fileName = audio->name;
            // Only records whose audio is in the backup get a handle.
            v.audioNode = QVariant::fromValue<qlonglong>(number);
        }
        list.append(v);
    }
    return list;
}
