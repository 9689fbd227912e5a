#pragma once
// Writes call records into one file on a worker thread under a ProgressForm:
// CSV when the path's suffix is "csv" (any letter case), else a text table of
// fixed-width columns. UTF-8 without byte-order mark, CR LF line ends. The
// file is put in place only when complete: a failure or a cancel leaves what
// was at the path before.
#include "core/CallRecord.h"

#include <QList>
#include <QString>
#include <QThread>

class ProgressForm;

class ExportCallHistoryThread : public QThread {
    Q_OBJECT
public:
    ExportCallHistoryThread(QList<_CallRecord> calls, QString path, ProgressForm* form, QObject* parent = nullptr);
    ~ExportCallHistoryThread() override;

protected:
    void run() override;

private:
    QList<_CallRecord> calls;
    QString path;
    ProgressForm* form;
};

// "Incoming" (flags 4), "Outgoing" (5), else "Blocked".
QString callKindLabel(int flags);
