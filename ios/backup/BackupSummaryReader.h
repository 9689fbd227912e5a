#pragma once
// Reads the summaries ("Manifest.plist") of backup folders on a pool of their
// own, a few at a time, so that the GUI thread never waits on a big one. Each
// folder asked for is answered once, on the GUI thread and in the order the
// reads end, by summaryRead() or summaryFailed(), as long as the reader
// lives and is not stopped. A read shares nothing with the GUI thread but its
// manifest, which the GUI thread sees only once read. Stopping or destroying
// the reader drops the folders not started and waits for none: a read in
// hand runs to its end and its answer goes nowhere. GUI thread only.
#include <QObject>
#include <QSharedPointer>
#include <QString>

class BackupManifest;
class QThreadPool;

class BackupSummaryReader : public QObject {
    Q_OBJECT
public:
    explicit BackupSummaryReader(QObject* parent = nullptr);
    ~BackupSummaryReader() override;

    // Queues the read of folder's summary; tag comes back with the answer.
    // Does nothing once stopped.
    void read(const QString& folder, int tag);
    // For good: no read starts and no answer comes any more.
    void stop();

    // The pool of every reader's reads: a few threads, apart from Qt's global
    // pool, which the GUI thread waits on while it paints big areas. It goes
    // with the application object, which waits there for the reads in hand.
    static QThreadPool* pool();

signals:
    // backup: a manifest on folder (no parent), its summary read, its file
    // list not.
    void summaryRead(int tag, const QSharedPointer<BackupManifest>& backup);
    // error: what readManifestPlist threw.
    void summaryFailed(int tag, const QString& folder, const QString& error);

private:
    bool stopped_ = false;
};
