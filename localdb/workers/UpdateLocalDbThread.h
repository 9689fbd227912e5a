#pragma once
// At start-up: converts the old message store "mms.db" (with its
// "attachments" folder) of every local database folder into the folder's
// message database, then renames it "mms.db-bak" so it is converted once.
// Runs under a ProgressForm whose Cancel is disabled; never reads cancelled.
// A failure stops the run; the folder in work keeps its "mms.db" and nothing
// of its conversion stays.
#include <QDir>
#include <QThread>

class ProgressForm;

class UpdateLocalDbThread : public QThread {
    Q_OBJECT
public:
    explicit UpdateLocalDbThread(ProgressForm* progress, QObject* parent = nullptr);
    ~UpdateLocalDbThread() override;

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
