#pragma once
// Output files and folders of an export run, so that a run that fails or is
// cancelled leaves the disk as it found it.
//
// ExportFile writes one file through a temporary file beside it; only
// commit() puts it in place, so a file that was at the path before survives
// a failed or cancelled run, and a full disk is noticed. ExportFileBatch
// does that for the many files of one run at once: one wait for the disk at
// the end of the run instead of one per file. ExportOutputFolder remembers
// whether a folder output existed before the run and what was in it, and
// discard() removes exactly what the run added.
//
// All three live on the worker thread that runs the export. Failures throw
// std::runtime_error with UTF-8 text meant for the user.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QSaveFile>
#include <QSet>
#include <QString>

class ExportFileBatch;

class ExportFile {
public:
    // With a batch, the file is written under a hidden temporary name beside
    // path and put there by the batch's commit(); the batch outlives it.
    explicit ExportFile(const QString& path, ExportFileBatch* batch = nullptr);
    // Without commit() the temporary file is removed and the path untouched.
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary file. Throws "create file error. %1".
    void open();
    // The device to write to while open (buffered). Every write is checked to
    // its last byte: a short write (a full disk) is a failure, reported by
    // commit().
    QIODevice* device() { return &sink_; }
    // Puts the written file at the path, durably; with a batch, closes it
    // and leaves both to the batch. Throws "write file error. %1" when a
    // write of the run failed (the path then keeps what it had).
    void commit();
    // Drops what was written; the path keeps what it had.
    void discard();
    QString path() const { return path_; }

private:
    class Sink : public QIODevice {
    public:
        void setFile(QFileDevice* file) { file_ = file; }
        // Hands the buffered bytes to the file; false after any failure.
        bool flushBuffer();
        bool failed() const { return !reason_.isNull(); }
        QString reason() const { return reason_; }

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 len) override;

    private:
        bool writeAll(const char* data, qint64 len);
        QFileDevice* file_ = nullptr;
        QByteArray buffer_;
        QString reason_;
    };

    QString path_;
    ExportFileBatch* batch_;
    QSaveFile file_;  // without a batch
    QFile part_;      // with a batch: the temporary file, until it is handed over
    Sink sink_;
};

class ExportFileBatch {
public:
    ExportFileBatch() = default;
    // Removes the temporary files not put in place.
    ~ExportFileBatch();
    ExportFileBatch(const ExportFileBatch&) = delete;
    ExportFileBatch& operator=(const ExportFileBatch&) = delete;

    // uniqueFilePath of path, among the files on disk and the paths this
    // batch handed out already (whose files are not there yet).
    QString claim(const QString& path);
    // Makes every file handed over durable and puts it at its path: each
    // file synced, then renamed (never over a file that took its name
    // meanwhile), then their folders synced. Throws "write file error. %1";
    // files already renamed then stay, for the caller to remove.
    void commit();

private:
    friend class ExportFile;
    void add(const QString& part, const QString& path);

    struct File {
        QString part, path;
    };
    QList<File> files_;
    QSet<QString> claimed_;
};

class ExportOutputFolder {
public:
    // Notes whether path exists now, and every entry below it.
    explicit ExportOutputFolder(const QString& path);

    QString path() const { return path_; }
    // Creates the folder with its missing parents. Throws "create file error. %1".
    void create();
    // Removes what the run added: the whole folder when the run created it,
    // else every entry below it that was not there at construction (links
    // are removed, never followed).
    void discard();

private:
    QString path_;
    bool existed_;
    QSet<QString> before_;
};

// text with every line feed that has no carriage return before it written
// as CR LF: the line ends of the text-mode export files.
QString withCrLf(const QString& text);
