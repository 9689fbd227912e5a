/*
 * Reads the notes of a backup's notes database. open finds the file through the manifest's notes
 * node and opens it once; count and load then query that same connection. load joins each note to
 * its body row and converts its Apple-epoch dates. It also makes the summary plain text, falling
 * back to a shortened plain copy of the content when the stored summary is empty.
 */
#include "IOSNotesDb.h"

#include "core/epochtime.h"
#include "devicedb.h"
#include "ios/backup/BackupManifest.h"

#include <QTextDocument>

IOSNotesDb::IOSNotesDb(BackupManifest* manifest, const QDir& folder) : manifest(manifest), folder(folder) {}

IOSNotesDb::~IOSNotesDb() = default;

void IOSNotesDb::open() {
    // open can be called again, so count and load each call it first and then reuse the one
    // connection.
    if (!database.isOpen())
        devicedb::openBackupFile(database, folder, manifest->notesNode(), "Cannot find notes.sqlite.");
}

qint64 IOSNotesDb::count() {
    open();
    Sqlite3Cursor c = database.queryThrow("select count(*) from ZNOTE");
    // A count query yields one row; the 0 covers a cursor that yields none.
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<_Note> IOSNotesDb::load() {
    open();
    // The text as a plain-text document reads it back: line breaks and
    // non-breaking spaces made plain, markup left as text.
    const auto plain = [](const QString& text) { return QTextDocument(text).toPlainText(); };
    QList<_Note> notes;
    Sqlite3Cursor c = database.queryThrow(
        "select ZNOTE.ZINTEGERID, ZCREATIONDATE, ZMODIFICATIONDATE, ZTITLE, ZSUMMARY, ZCONTENT "
        "from ZNOTE, ZNOTEBODY where ZNOTEBODY.Z_PK=ZNOTE.ZBODY");
    while (c.moveNext()) {
        _Note n(manifest->info().UniqueDeviceID, QString::number(c.getInt64(0)));
        n.created = epochtime::fromAppleSeconds(c.getInt64(1));
        n.modified = epochtime::fromAppleSeconds(c.getInt64(2));
        n.title = c.getText(3);
        n.content = c.getText(5);
        // Only the summary is made plain; content is kept exactly as stored.
        n.summary = plain(c.getText(4));
        if (n.summary.isEmpty()) {
            const QString content = plain(n.content);
            // For example, 250 characters of plain content give the first 100 plus "...", 103 in
            // all, while exactly 100 are kept whole.
            n.summary = content.size() > 100 ? content.left(100) + QStringLiteral("...") : content;
        }
        notes.append(n);
    }
    return notes;
}
