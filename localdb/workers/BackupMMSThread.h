#pragma once
// Writes messages shown on the messages page into the message database of a
// local database folder, all in one transaction, under a ProgressForm.
// Messages already stored there (same logic hash or guid) are skipped by the
// writer but counted. Cancel leaves the database as it was.
#include <QDir>
#include <QList>
#include <QString>
#include <QThread>

struct _MsgMessage;
class ProgressForm;

class BackupMMSThread : public QThread {
    Q_OBJECT
public:
    // messages point into the page's store, which must outlive the thread and
    // stay unchanged until it has finished; the list is copied and sorted in
    // the message order here.
    BackupMMSThread(const QDir& folder, const QString& mcc, const QList<_MsgMessage*>& messages,
                    ProgressForm* progress, QObject* parent = nullptr);
    ~BackupMMSThread() override;

protected:
    void run() override;

private:
    QDir folder;
    QString mcc;
    QList<_MsgMessage*> messages;
    ProgressForm* progress;
};
