#pragma once
// Reads the summaries ("Manifest.plist") of backup folders on threads of
// Qt's global pool, a few at a time, so that the GUI thread never waits on a
// big one. Each folder asked for is answered once, on the GUI thread and in
// the order the reads end, by summaryRead() or summaryFailed(). The manifest
// is made and read on the reading thread and handed over only when read, so
// the GUI thread never sees one half read. Destroying the reader drops the
// folders not started and waits for none: a read in hand runs to its end and
// its answer is dropped. GUI thread only.
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

class BackupManifest;

class BackupSummaryReader : public QObject {
    Q_OBJECT
public:
    explicit BackupSummaryReader(QObject* parent = nullptr);
    ~BackupSummaryReader() override;

    // Queues the read of folder's summary; tag comes back with the answer.
    void read(const QString& folder, int tag);

signals:
    // backup: a manifest on folder (no parent), its summary read, its file
    // list not.
    void summaryRead(int tag, const QSharedPointer<BackupManifest>& backup);
    // error: what readManifestPlist threw.
    void summaryFailed(int tag, const QString& folder, const QString& error);

private:
    struct Shared;
    static void drain(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};
