#pragma once
// Puts chosen notes on a device: each note not yet in the device's cache
// (same title and content) is stored there and sent as a new note record,
// 20 notes per batch. Text that is not HTML goes as escaped HTML with its
// line breaks kept; a note without any date is left out and counted.
#include "IOSSyncRestoreThread.h"

#include "core/Note.h"

#include <QList>

class CFType;
class LocalNotesDb;

class IOSRestoreNotesThread : public IOSSyncRestoreThread {
    Q_OBJECT
public:
    IOSRestoreNotesThread(IOSDevice* device, LocalNotesDb* database, const QList<_Note>& notes, ProgressForm* form,
                          QObject* parent = nullptr);

    // The record the device stores for a note; empty when the note has no date.
    static CFType noteRecord(const _Note& note);

protected:
    void restoreBatch(SyncSession& session, int first, int count) override;
    QString successText() const override;

private:
    LocalNotesDb* notesDb;
    QList<_Note> notes;
};
