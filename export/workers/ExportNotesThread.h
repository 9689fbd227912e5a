#pragma once
// Writes notes into a folder, one small XHTML file per note, on a worker
// thread under a ProgressForm. A note's own HTML is kept, but a
// Content-Security-Policy in the page's head keeps its scripts from running;
// the title is escaped. File names are made from the note's source id and
// summary by the safe-name rule and never replace another file. A failure or
// a cancel removes the files the run wrote (and the folder, when the run
// created it).
#include "core/Note.h"

#include <QList>
#include <QString>
#include <QThread>

class ProgressForm;

class ExportNotesThread : public QThread {
    Q_OBJECT
public:
    ExportNotesThread(QList<_Note> notes, QString folder, ProgressForm* progress, QObject* parent = nullptr);
    ~ExportNotesThread() override;

protected:
    void run() override;

private:
    QList<_Note> notes;
    QString folder;
    ProgressForm* progress;
};

// Writes one note as its XHTML document (the note's own HTML, the title
// escaped, scripts kept from running) to path, whole or not at all. Throws
// std::exception when the file cannot be written.
void writeNoteDocument(const _Note& note, const QString& path);

// srcId, "-", the summary without \ / : * ? " < > | cut to 20 characters,
// ".html"; through safeFileName, "note.html" when nothing usable is left.
QString noteFileName(const _Note& note);
