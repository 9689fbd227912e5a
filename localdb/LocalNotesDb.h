#pragma once
#include "AbsLocalDb.h"
#include "INotesDb.h"

#include <QByteArray>
#include <QList>

// The notes file "notes.db": table notes, at most one row per duplicate key
// _Note::hash (unique index). Dates are whole Unix seconds (64-bit), NULL for
// none. Operations open no transaction of their own.
// Used by one thread at a time; failures throw std::exception, except count().
class LocalNotesDb : public AbsLocalDb, public INotesDb {
public:
    explicit LocalNotesDb(const QString& path);
    ~LocalNotesDb() override;

    void open() override;
    // Every note, newest modification first.
    QList<_Note> load() override;
    qint64 count() noexcept;
    // Fills note from the row with that key and returns true; else leaves
    // note unchanged and returns false.
    bool findNote(const QByteArray& key, _Note& note);
    // Inserts the note, or overwrites the row with the same key (last save wins).
    void saveNote(const _Note& note);
    void deleteNote(const _Note& note);
};
