/*
 * run() makes the cache folder, then copyFiles() extracts into it, under its hashed name, each
 * database file the backup has. The import steps follow in a fixed order, and each one skips
 * itself when its source file is not in the cache. Every step checks the dialog's cancel flag,
 * which throws -1. Each per-kind loop runs inside inOneTransaction against its own file in the
 * target folder. Item progress goes through reportItem(), which shares lastPercent_ across all
 * kinds. Whatever ends the run, the cache folder is removed; a cancel reports nothing, and an
 * exception reports its text.
 */
#include "ImportItunesBackupThread.h"

#include "core/Bookmark.h"
#include "core/FileUtils.h"
#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "export/contactname.h"
#include "ios/backup/BackupManifest.h"
#include "ios/db/IOSBookmarkDb.h"
#include "ios/db/IOSCalendarDb.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "ios/db/IOSContactsDb.h"
#include "ios/db/IOSNotesDb.h"
#include "ios/messages/IOS5MessageDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "localdb/LocalBookmarkDb.h"
#include "localdb/LocalCalendarsDb.h"
#include "localdb/LocalCallHistoryDb.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "localdb/LocalNotesDb.h"
#include "gui/ProgressForm.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <memory>
#include <stdexcept>

namespace {

const QString kSmsDb = QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db");

// Whole percent of i out of n, rounded down: 3 of 7 gives 42; an empty list counts as done.
int percent(qsizetype i, qsizetype n) { return n > 0 ? int(double(i) / double(n) * 100) : 100; }

// Runs body inside one transaction of db: committed when body returns,
// rolled back when it throws, a cancel included; db is closed either way.
template <typename Db, typename Body>
void inOneTransaction(Db& db, Body body) {
    try {
        TransactionGuard tx(db);
        body();
        // Reached only if body returned, so only a complete pass is committed.
        tx.commit();
    } catch (...) {
        // Closed before the rethrow, so the file is not left open while the exception leaves the
        // step.
        db.close();
        throw;
    }
    db.close();
}

}  // namespace

ImportItunesBackupThread::ImportItunesBackupThread(BackupManifest* backup, const QDir& target, ProgressForm* form,
                                                   QObject* parent)
    : QThread(parent), backup_(backup), target_(target), form_(form), cache_(cacheFolderOf(*backup)) {}

ImportItunesBackupThread::~ImportItunesBackupThread() = default;

QDir ImportItunesBackupThread::cacheFolderOf(const BackupManifest& backup) {
    return QDir(appDataDir().absoluteFilePath(QStringLiteral("itunes_cache/") + backup.backupId()));
}

void ImportItunesBackupThread::checkCancelled() const {
    // -1 is the cancel signal: run() catches int apart from std::exception, cleans up and reports
    // nothing.
    if (form_->cancelled())
        throw -1;
}

bool ImportItunesBackupThread::cached(const BackupTreeNode* node) const {
    // A null node, meaning the backup has no such file, counts as not cached.
    return node && QFileInfo::exists(cache_.absoluteFilePath(node->record.hashedName()));
}

// The dialog shows at most one step per percent: tens of thousands of queued
// reports would only keep the GUI thread busy.
void ImportItunesBackupThread::reportItem(const char* what, qsizetype i, qsizetype n) {
    const int p = percent(i, n);
    // The first and last items are always shown, so each kind starts and ends visibly even when
    // lastPercent_ is left over from the kind before.
    if (i != 1 && i != n && p == lastPercent_)
        return;
    lastPercent_ = p;
    reportProgress(form_, QString(), p, QStringLiteral("%1: %2/%3").arg(QLatin1String(what)).arg(i).arg(n));
}

void ImportItunesBackupThread::run() {
    // mkpath(".") makes the cache folder and any missing parents before any step writes into it.
    cache_.mkpath(QStringLiteral("."));
    reportProgress(form_, tr("IDS_LOADING_ITUNES_BACKUP"), -1, QString());
    try {
        copyFiles();
        importMessages();
        importContacts();
        importCalendars();
        importCalls();
        importNotes();
        importBookmarks();
    } catch (int) {
        removeDirRecursively(cache_.absolutePath());
        return;
    } catch (const std::exception& e) {
        removeDirRecursively(cache_.absolutePath());
        reportError(form_, e);
        return;
    }
    // The cache holds decrypted copies and is removed on success as well as on both failure paths.
    removeDirRecursively(cache_.absolutePath());
    reportSuccess(form_, tr("IDS_IMPORT_ITUNES_BACKUP_SUC"));
}

void ImportItunesBackupThread::copyFiles() {
    QList<const BackupTreeNode*> files;
    // Nodes the backup lacks come back null and are left out, so n counts only files that are
    // present in the manifest.
    for (const BackupTreeNode* node :
         {backup_->addressBookNode(), backup_->addressBookImagesNode(), backup_->calendarNode(),
          backup_->callHistoryStoreNode(), backup_->callHistoryNode(), backup_->notesNode(), backup_->bookmarksNode()})
        if (node)
            files.append(node);
    for (qsizetype i = 0; i < files.size(); ++i) {
        checkCancelled();
        reportItem("Files", i + 1, files.size());
        const QString hashed = files[i]->record.hashedName();
        // A node whose file is absent from the backup folder is skipped; its later step then finds
        // nothing cached and skips itself.
        if (!QFileInfo::exists(backup_->folder().absoluteFilePath(hashed)))
            continue;
        const QString dest = cache_.absoluteFilePath(hashed);
        // Any copy left by an earlier run is removed before extracting over its path.
        QFile::remove(dest);
        backup_->extractFile(files[i], dest);
    }
}

void ImportItunesBackupThread::importMessages() {
    const QString path = cache_.absoluteFilePath(kSmsDb);
    if (!QFileInfo::exists(path))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_SMSMMS"), -1, QString());
    std::unique_ptr<AbsIOSMessageDb> reader;
    // The reader is chosen by the database's detected generation; any value other than 5 or 6
    // stops the whole import with an error.
    switch (AbsIOSMessageDb::detectVersion(path)) {
    case 5:
        reader = std::make_unique<IOS5MessageDb>(cache_, QString());
        break;
    case 6:
        reader = std::make_unique<IOS6MessageDb>(cache_, QString(), false);
        break;
    default:
        throw std::runtime_error("invalid IOS Message db.");
    }
    ExportMessagesDb writer(target_, QString());
    writer.begin();
    try {
        QSharedPointer<_MsgStore> store(new _MsgStore);
        reader->messages(store, 0);
        const QList<_MsgMessage*> messages = allMessages(store);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            checkCancelled();
            reportItem("Messages", i + 1, messages.size());
            writer.write(*messages[i]);
        }
    } catch (...) {
        // On a failure or cancel the writer is closed without end(), and the exception goes on to
        // run().
        writer.close();
        throw;
    }
    writer.end();
}

void ImportItunesBackupThread::importContacts() {
    if (!cached(backup_->addressBookNode()))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_CONTACTS"), -1, QString());
    IOSContactsDb reader(cache_);
    LocalContactsDb db(target_.absoluteFilePath(QStringLiteral("contacts.db")),
                       QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
    const QList<pim::_Contact> contacts = reader.load();
    inOneTransaction(db, [&] {
        for (qsizetype i = 0; i < contacts.size(); ++i) {
            checkCancelled();
            reportItem("Contacts", i + 1, contacts.size());
            // Merging goes by full name: contacts without one are different
            // people. They merge under what names them instead (company,
            // e-mail, phone), so a second import finds them; with none of
            // these each keeps a row of its own.
            pim::_Contact incoming = contacts[i];
            // A blank or whitespace-only full name is replaced by the fallback built from the
            // contact's other fields.
            if (incoming.fullName.trimmed().isEmpty())
                incoming.fullName = contactname::fallbackFullName(incoming);
            if (incoming.fullName.isEmpty()) {
                // With no name at all, the contact is inserted as new with its id reset to 0, and
                // then each of its entity lists is inserted key by key under incoming.id.
                incoming.id = 0;
                db.insertContact(incoming);
                for (auto it = incoming.entities.begin(); it != incoming.entities.end(); ++it)
                    for (pim::_Entity& entity : it.value())
                        db.insertData(incoming.id, it.key(), entity);
                continue;
            }
            pim::_Contact stored;
            // Named contacts go through mergeContact under the LocalDbCombineRule that was given
            // to the database above.
            db.mergeContact(incoming, stored, nullptr);
        }
    });
}

void ImportItunesBackupThread::importCalendars() {
    if (!cached(backup_->calendarNode()))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_CALENDARS"), -1, QString());
    IOSCalendarDb reader(backup_, cache_);
    LocalCalendarsDb db(target_.absoluteFilePath(QStringLiteral("calendars.db")));
    const QList<_Calendar> calendars = reader.load();
    inOneTransaction(db, [&] {
        for (qsizetype i = 0; i < calendars.size(); ++i) {
            checkCancelled();
            reportItem("Calendars", i + 1, calendars.size());
            for (_CalendarEvent event : calendars[i].events) {
                // The event is a copy, so clearing its calendar id and filling an empty calendar
                // name from its calendar leaves the reader's list unchanged.
                event.calendarId = 0;
                if (event.calendarName.isEmpty())
                    event.calendarName = calendars[i].name;
                db.insertEvent(0, event, nullptr);
            }
        }
    });
}

void ImportItunesBackupThread::importCalls() {
    // Either generation of the call database, the newer one alone included.
    if (!cached(backup_->callHistoryNode()) && !cached(backup_->callHistoryStoreNode()))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_CALLS"), -1, QString());
    IOSCallHistoryDb reader(cache_);
    LocalCallHistoryDb db(target_.absoluteFilePath(QStringLiteral("calls.db")));
    const QList<_CallRecord> calls = reader.load();
    inOneTransaction(db, [&] {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            checkCancelled();
            reportItem("Calls", i + 1, calls.size());
            db.insertCall(calls[i]);
        }
    });
}

void ImportItunesBackupThread::importNotes() {
    if (!cached(backup_->notesNode()))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_NOTES"), -1, QString());
    IOSNotesDb reader(backup_, cache_);
    LocalNotesDb db(target_.absoluteFilePath(QStringLiteral("notes.db")));
    const QList<_Note> notes = reader.load();
    inOneTransaction(db, [&] {
        for (qsizetype i = 0; i < notes.size(); ++i) {
            checkCancelled();
            reportItem("Notes", i + 1, notes.size());
            db.saveNote(notes[i]);
        }
    });
}

void ImportItunesBackupThread::importBookmarks() {
    if (!cached(backup_->bookmarksNode()))
        return;
    checkCancelled();
    reportProgress(form_, tr("IDS_IMPORTING_ITUNES_BACKUP_BOOKMARKS"), -1, QString());
    IOSBookmarkDb reader(backup_, cache_);
    LocalBookmarkDb db(target_.absoluteFilePath(QStringLiteral("bookmarks.db")));
    QList<_Bookmark*> roots = reader.load();
    // The reader's roots are deleted on every exit from this method, a thrown cancel included.
    const auto freeRoots = qScopeGuard([&roots] { qDeleteAll(roots); });
    // Progress counts bookmarks, not roots: roots holding 3 and 7 bookmarks give 30% and then
    // 100%.
    qint64 total = 0;
    for (const _Bookmark* root : std::as_const(roots))
        total += root->countBookmarks();
    qint64 done = 0;
    inOneTransaction(db, [&] {
        for (_Bookmark* root : std::as_const(roots)) {
            checkCancelled();
            done += root->countBookmarks();
            // Roots without any bookmark below them: the bar stays full.
            reportProgress(form_, QString(), total > 0 ? int(done * 100 / total) : 100,
                           QStringLiteral("Bookmarks: %1/%2").arg(done).arg(total));
            db.insertBookmarkTree(root, nullptr);
        }
    });
}
