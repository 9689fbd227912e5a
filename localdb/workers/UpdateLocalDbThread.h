#pragma once
// At start-up: converts the old message store "mms.db" (with its
// "attachments" folder) of every local database folder into the folder's
// message database, then renames it "mms.db-bak" so it is converted once.
// Runs under a ProgressForm whose Cancel is disabled; never reads cancelled.
// Each folder is converted on its own: a failed one keeps its "mms.db" and
// nothing of its conversion stays, the others go on, and the failures are
// reported together at the end.
#include <QDir>
#include <QThread>

class ProgressForm;

class UpdateLocalDbThread : public QThread {
    Q_OBJECT
public:
    explicit UpdateLocalDbThread(ProgressForm* progress, QObject* parent = nullptr);
    ~UpdateLocalDbThread() override;

    // The local database folders (hidden ones too) that still hold "mms.db".
    static QList<QDir> foldersToConvert();

    // Converts source's "mms.db" (nothing when it has none) into target's
    // message database. The old file is opened read-only; attachment names
    // that would leave source's "attachments" folder are not read. Repeating
    // it adds nothing. Throws std::exception.
    void convertMessageDb(const QDir& source, const QDir& target);

protected:
    void run() override;

private:
    ProgressForm* progress;
};
