#include "ExportFile.h"

#include "core/FileUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* what, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1 %2").arg(QLatin1String(what), reason).toUtf8().toStdString());
}

}  // namespace

ExportFile::ExportFile(const QString& path) : file_(path) {}

ExportFile::~ExportFile() { discard(); }

void ExportFile::open() {
    // Unbuffered: the sink buffers, and sees every short write of the file itself.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail("create file error.", file_.errorString());
    sink_.open(QIODevice::WriteOnly);
}

void ExportFile::commit() {
    const bool written = sink_.flushBuffer();
    sink_.close();
    if (!written) {
        file_.cancelWriting();
        fail("write file error.", sink_.reason());
    }
    if (!file_.commit())
        fail("write file error.", file_.errorString());
}

void ExportFile::discard() {
    sink_.close();
    if (file_.isOpen())
        file_.cancelWriting();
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
        const qint64 n = file_.write(data + done, len - done);
        if (n <= 0) {
            reason_ = file_.errorString();
            if (reason_.isEmpty())
                reason_ = QStringLiteral("short write");
            return false;
        }
        done += n;
    }
    return true;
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
