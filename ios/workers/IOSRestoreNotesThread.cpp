/*
 * Restores notes in batches. restoreBatch skips notes the cache already holds, looked up by hash,
 * and builds a note record for each of the rest. It saves those notes to the cache and sends all
 * of a batch's records in one message. noteRecord turns a note into the dictionary the device
 * stores, with HTML content and both dates. The merged and skipped counts feed successText.
 */
#include "IOSRestoreNotesThread.h"

#include "SyncSession.h"
#include "ios/db/syncrecords.h"
#include "ios/device/CFType.h"
#include "localdb/LocalNotesDb.h"

#include <QTextDocument>

namespace {

// The device shows the content as HTML: plain text is escaped and keeps its
// line breaks.
QString htmlContent(const QString& content) {
    // Content that Qt judges might be rich text is passed on unchanged. The check is a heuristic,
    // so plain text that looks like markup is not escaped.
    if (Qt::mightBeRichText(content))
        return content;
    QString html = content.toHtmlEscaped();
    // CRLF is replaced first so a Windows line break becomes one <br> instead of leaving a stray
    // \r before it.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

}  // namespace

IOSRestoreNotesThread::IOSRestoreNotesThread(IOSDevice* device, LocalNotesDb* database, const QList<_Note>& notes,
                                             ProgressForm* form, QObject* parent)
    : IOSSyncRestoreThread(device, database, form, QStringLiteral("Notes"), int(notes.size()), 20, parent),
      notesDb(database),
      notes(notes) {
    // Gives the thread its own storage for the list instead of sharing the caller's implicitly
    // shared buffer.
    this->notes.detach();
}

CFType IOSRestoreNotesThread::noteRecord(const _Note& note) {
    // A missing date takes the other one; with neither the device would get
    // an invalid date, so the note is not sent.
    const QDateTime created = note.created.isValid() ? note.created : note.modified;
    // For example, a note with only modified set gets modified for both dates.
    const QDateTime modified = note.modified.isValid() ? note.modified : note.created;
    if (!created.isValid())
        return CFType();
    CFType r = CFType::newDictionary();
    r.set(QLatin1String(syncrecords::kEntityNameKey), CFType::fromString(QStringLiteral("com.apple.notes.Note")))
        .set(QStringLiteral("subject"), CFType::fromString(note.title))
        .set(QStringLiteral("content"), CFType::fromString(htmlContent(note.content)))
        .set(QStringLiteral("contentType"), CFType::fromString(QStringLiteral("text/html")))
        .set(QStringLiteral("dateCreated"), CFType::fromDateTime(created))
        .set(QStringLiteral("dateModified"), CFType::fromDateTime(modified));
    return r;
}

void IOSRestoreNotesThread::restoreBatch(SyncSession& session, int first, int count) {
    CFType records = CFType::newDictionary();
    int sent = 0;
    for (int i = first; i < first + count; ++i) {
        checkCancelled();
        reportItem(QStringLiteral("Notes:%1 / %2"));
        const _Note& note = notes[i];
        _Note found;
        // A note already in the cache counts as merged and is neither saved again nor sent.
        if (notesDb->findNote(note.hash(), found)) {
            ++merged;
            continue;
        }
        const CFType record = noteRecord(note);
        if (record.isEmpty()) {
            ++skipped;
            continue;
        }
        // The note is saved before the send. The base thread's transaction discards it if the
        // batch's send or finish fails.
        notesDb->saveNote(note);
        // Keys run Note/-1, Note/-2 and so on within the batch. No reply is read back, so these
        // keys are never mapped into the cache.
        records.set(QStringLiteral("Note/-%1").arg(++sent), record);
    }
    checkCancelled();
    // A batch made only of merged or skipped notes opens no exchange with the device.
    if (sent > 0)
        session.send(records);
}

QString IOSRestoreNotesThread::successText() const {
    // done counts every note, merged and skipped ones included. For example, 10 done with 2 merged
    // and 1 skipped shows 7 restored and 2 merged, plus a line for the 1 skipped.
    QString text = merged > 0 ? tr("IDS_SUC_RESTORE_NOTES_%1_MERGED_%2").arg(done - merged - skipped).arg(merged)
                              : tr("IDS_SUC_RESTORE_NOTES_%1").arg(done - skipped);
    if (skipped > 0)
        text += QLatin1Char('\n') + tr("IDS_IOS_NOTES_WITHOUT_DATE_%1").arg(skipped);
    return text;
}
