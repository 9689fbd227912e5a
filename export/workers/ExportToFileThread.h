#pragma once
// Writes contacts to a file on a worker thread under a ProgressForm, in one
// of five formats. A cancelled or failed run leaves the disk as it found it:
// a file that was at the path keeps its content, an HTML export folder the
// run created goes whole, and in one that existed only the new entries go.
// A failure reports the writer's message, a cancel nothing, a success the
// number of contacts written.
#include "core/Contact.h"

#include <QList>
#include <QString>
#include <QThread>

class ProgressForm;

enum ContactExportFormat {
    ContactExportVCard = 1,
    ContactExportCsv = 2,
    ContactExportText = 3,
    ContactExportHtml = 4,  // a folder of the path's name holding the page of that name and "photos"
    ContactExportPdf = 5,
};

class ExportToFileThread : public QThread {
    Q_OBJECT
public:
    ExportToFileThread(const QList<pim::_Contact>& contacts, int format, const QString& path, ProgressForm* progress,
                       QObject* parent = nullptr);

protected:
    void run() override;

private:
    QList<pim::_Contact> contacts_;
    int format_;
    QString path_;
    ProgressForm* progress_;
};
