#pragma once
// Writes bookmarks and bookmark folders into one HTML file, every folder a
// nested definition list, on a worker thread under a ProgressForm. Titles
// and addresses are escaped; an address whose scheme is not http, https, ftp
// or file is written as text, never as a link. UTF-8 without byte-order mark,
// CR LF line ends; the file is put in place only when complete.
#include <QList>
#include <QString>
#include <QTextStream>
#include <QThread>

class ProgressForm;
struct _Bookmark;

class ExportBookmarkThread : public QThread {
    Q_OBJECT
public:
    // The records stay the caller's and must outlive the run; they are only read.
    ExportBookmarkThread(QList<_Bookmark*> bookmarks, QString path, ProgressForm* progress, QObject* parent = nullptr);
    ~ExportBookmarkThread() override;

protected:
    void run() override;

private:
    void writeEntry(const _Bookmark* entry);

    QList<_Bookmark*> bookmarks;
    QString path;
    ProgressForm* progress;
    QTextStream stream;
    int total = 0;
    int written = 0;
};
