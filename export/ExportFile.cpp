#include "ExportFile.h"

#include "core/FileUtils.h"
#include "platform/FileWriteBack.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* what, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1 %2").arg(QLatin1String(what), reason).toUtf8().toStdString());
}

QString notOnDisk(const QString& path) {
    return QStringLiteral("%1 could not be written to the disk").arg(QDir::toNativeSeparators(path));
}

// Opens part as a new hidden file beside path: ".<name>.<n>.part", the
// first n that no file has.
bool openPart(QFile& part, const QString& path) {
    const QFileInfo target(path);
    for (int n = 0; n < 100; ++n) {
        part.setFileName(target.dir().filePath(QStringLiteral(".%1.%2.part").arg(target.fileName()).arg(n)));
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!part.exists())
            return false;
    }
    return false;
}

}  // namespace

ExportFile::ExportFile(const QString& path, ExportFileBatch* batch) : path_(path), batch_(batch), file_(path) {}

ExportFile::~ExportFile() { discard(); }

void ExportFile::open() {
    // Unbuffered: the sink buffers, and sees every short write of the file itself.
    if (batch_) {
        if (!openPart(part_, path_))
            fail("create file error.", part_.errorString());
        sink_.setFile(&part_);
    } else {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail("create file error.", file_.errorString());
        sink_.setFile(&file_);
    }
    sink_.open(QIODevice::WriteOnly);
}

void ExportFile::commit() {
    const bool written = sink_.flushBuffer();
    sink_.close();
    if (!written) {
        discard();
        fail("write file error.", sink_.reason());
    }
    if (!batch_) {
        if (!file_.commit())
            fail("write file error.", file_.errorString());
        return;
    }
    // The disk starts on the bytes now; the batch's sync at the end of the
    // run then mostly finds them written.
    startWriteBack(part_, 0, part_.size());
    part_.close();
    batch_->add(part_.fileName(), path_);
    part_.setFileName(QString());
}

void ExportFile::discard() {
    sink_.close();
    if (file_.isOpen())
        file_.cancelWriting();
    if (!part_.fileName().isEmpty()) {
        part_.remove();
        part_.setFileName(QString());
    }
}

qint64 ExportFile::Sink::writeData(const char* data, qint64 len) {
    if (failed())
        return -1;
    buffer_.append(data, len);
    if (buffer_.size() >= (1 << 16) && !flushBuffer())
        return -1;
    return len;
}

bool ExportFile::Sink::flushBuffer() {
    if (!failed() && !buffer_.isEmpty())
        writeAll(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return !failed();
}

bool ExportFile::Sink::writeAll(const char* data, qint64 len) {
    // A write may take only part of the bytes (a file-size limit, a full
    // disk); the next one then tells why.
    for (qint64 done = 0; done < len;) {
        const qint64 n = file_->write(data + done, len - done);
        if (n <= 0) {
            reason_ = file_->errorString();
            if (reason_.isEmpty())
                reason_ = QStringLiteral("short write");
            return false;
        }
        done += n;
    }
    return true;
}

ExportFileBatch::~ExportFileBatch() {
    for (const File& f : std::as_const(files_))
        if (!f.part.isEmpty())
            QFile::remove(f.part);
}

QString ExportFileBatch::claim(const QString& path) {
    const QString chosen = uniqueFilePath(path, [this](const QString& p) { return claimed_.contains(p); });
    claimed_.insert(chosen);
    return chosen;
}

void ExportFileBatch::add(const QString& part, const QString& path) { files_.append(File{part, path}); }

void ExportFileBatch::commit() {
    for (const File& f : std::as_const(files_))
        if (!syncToDisk(f.part))
            fail("write file error.", notOnDisk(f.path));
    QSet<QString> folders;
    for (File& f : files_) {
        // QFile::rename never replaces a file that took the name meanwhile.
        QFile part(f.part);
        if (!part.rename(f.path))
            fail("write file error.",
                 QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(f.path), part.errorString()));
        f.part.clear();
        folders.insert(QFileInfo(f.path).absolutePath());
    }
    for (const QString& folder : std::as_const(folders))
        if (!syncToDisk(folder))
            fail("write file error.", notOnDisk(folder));
    files_.clear();
}

namespace {

QStringList entriesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

}  // namespace

ExportOutputFolder::ExportOutputFolder(const QString& path)
    : path_(QFileInfo(path).absoluteFilePath()), existed_(QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    if (existed_)
        for (const QString& e : entriesBelow(path_))
            before_.insert(e);
}

void ExportOutputFolder::create() {
    if (!QDir().mkpath(path_) || !QFileInfo(path_).isDir())
        fail("create file error.", QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(path_)));
}

void ExportOutputFolder::discard() {
    if (!existed_) {
        removeDirRecursively(path_);
        return;
    }
    QStringList added;
    for (const QString& e : entriesBelow(path_))
        if (!before_.contains(e))
            added << e;
    // Deepest first, so a folder the run made is empty when its turn comes.
    std::sort(added.begin(), added.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& e : std::as_const(added)) {
        const QFileInfo info(e);
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(e);
        else
            QFile::remove(e);
    }
}

QString withCrLf(const QString& text) {
    if (!text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r')))
            out += QLatin1Char('\r');
        out += text.at(i);
    }
    return out;
}
