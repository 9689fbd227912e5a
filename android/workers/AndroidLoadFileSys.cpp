/*
 * Talks to the phone's "files" service over one lazily opened socket. listFolder sends "$path:"
 * and reads "$file:" and "$folder:" lines up to "$end:"; remove sends "$del:" and reads the
 * "$end:" result. Any failure aborts and forgets the socket, so the next request connects again,
 * and a half-read listing is taken back out of its parent. AndroidLoadFileSysThread walks the
 * chosen folders depth first with a lister of its own, listing only folders that have no children
 * yet.
 */
#include "AndroidLoadFileSys.h"

#include "android/AndroidDevice.h"
#include "android/CancelScope.h"
#include "android/medialines.h"
#include "android/simpleprotocol.h"
#include "gui/ProgressForm.h"

#include <QDebug>
#include <QTcpSocket>

#include <stdexcept>

namespace {
const QString kEnd = QStringLiteral("$end:");
const QString kFile = QStringLiteral("$file:");
const QString kFolder = QStringLiteral("$folder:");

std::runtime_error failure(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }

// Takes back the entries of a listing that did not reach its "$end:".
void discard(_FileItem* parent, const QList<_FileItem*>& items) {
    // The entries of this listing were appended last, so cutting that many from the end removes
    // exactly them.
    if (parent)
        parent->children.resize(parent->children.size() - items.size());
    qDeleteAll(items);
}
}  // namespace

AndroidLoadFileSys::AndroidLoadFileSys(const AndroidDevice* device, QObject* parent)
    : QObject(parent), device_(device) {}

AndroidLoadFileSys::~AndroidLoadFileSys() {
    // Only a live connection is told "$bye:"; errors are swallowed because a destructor must not
    // throw.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    try {
        simpleprotocol::sendCommand(socket_.get(), QStringLiteral("$bye:"), QString(), true, -1);
    } catch (...) {
        // the phone is gone already, or the job is being cancelled
    }
    socket_->disconnectFromHost();
}

QTcpSocket* AndroidLoadFileSys::connection() {
    if (!socket_) {
        // Each new connection asks simpleprotocol for the next local port.
        const QString url = QStringLiteral("backup://127.0.0.1:%1/files").arg(simpleprotocol::nextLocalPort());
        socket_.reset(device_->openService(url, AndroidDevice::kOpenTimeoutMs));
        socket_->setParent(this);  // moves with the lister
    }
    return socket_.get();
}

void AndroidLoadFileSys::drop() {
    // abort drops the connection at once without flushing, and the reset makes connection() open a
    // new one.
    if (socket_)
        socket_->abort();
    socket_.reset();
}

void AndroidLoadFileSys::fail(const std::exception& e) {
    drop();
    // Rethrown as a plain std::runtime_error with the same text, after the socket is gone.
    throw std::runtime_error(e.what());
}

QList<_FileItem*> AndroidLoadFileSys::listFolder(const QString& path, _FileItem* parent) {
    checkFolderDepth(path);
    QList<_FileItem*> items;
    try {
        QTcpSocket* socket = connection();
        simpleprotocol::sendCommand(socket, QStringLiteral("$path:"), path, true, -1);
        for (;;) {
            const QString line = simpleprotocol::readCommand(socket, -1);
            // Only "$end:" ends a listing normally; the entries stay appended to parent.
            if (line.startsWith(kEnd))
                return items;
            const bool isFolder = line.startsWith(kFolder);
            if (!isFolder && !line.startsWith(kFile))
                throw failure(QStringLiteral("invalid command($end:,$file:,$folder:), %1").arg(line));
            const medialines::FileEntry entry = medialines::parseFileEntry(
                line.mid((isFolder ? kFolder : kFile).size()).split(QLatin1Char(',')), isFolder);
            if (entry.path.isEmpty())
                throw failure(QStringLiteral("file path is empty, %1").arg(line));
            // An entry that is not one level below the folder (the folder
            // itself, one above it) would send the expansion round in circles.
            if (entryPath(path, entry.path.section(QLatin1Char('/'), -1)) != entry.path) {
                // Out-of-place entries are logged and skipped, not treated as errors.
                qWarning() << "files: skipped the phone's entry" << entry.path << "of" << path;
                continue;
            }
            auto* item = new _FileItem(parent, isFolder, entry.path, QString(), true, true, true);
            item->size = entry.size;
            item->time = entry.time;
            items.append(item);
            if (parent)
                parent->children.append(item);
        }
    } catch (const std::exception& e) {
        discard(parent, items);
        fail(e);
    } catch (...) {  // a cancel
        discard(parent, items);
        drop();
        throw;
    }
}

bool AndroidLoadFileSys::remove(const QString& path) {
    try {
        QTcpSocket* socket = connection();
        simpleprotocol::sendCommand(socket, QStringLiteral("$del:"), path, true, -1);
        // The reply is "$end:" and a number: "$end:1" gives true, while "$end:0" or a non-number
        // gives false.
        return simpleprotocol::expectCommand(socket, kEnd, -1).mid(kEnd.size()).toInt() != 0;
    } catch (const std::exception& e) {
        fail(e);
    } catch (...) {
        drop();
        throw;
    }
}

AndroidLoadFileSysThread::AndroidLoadFileSysThread(AndroidLoadFileSys* lister, QList<_FileItem*> folders,
                                                   ProgressForm* progress, QObject* parent)
    : QThread(parent), lister_(lister), folders_(std::move(folders)), progress_(progress) {}

void AndroidLoadFileSysThread::run() {
    // Cancel checks on this thread ask the progress form.
    CancelScope scope([form = progress_] { return form->cancelled(); });
    try {
        // The page's lister keeps its connection on the page's thread.
        AndroidLoadFileSys lister(lister_->device(), nullptr);
        reportProgress(progress_, QString(), 99, QString());
        for (_FileItem* item : folders_)
            expandFolder(lister, item);
        reportSuccess(progress_, QString());
    } catch (int) {
        // the user closed the dialog
    } catch (const std::exception& e) {
        reportError(progress_, e);
    }
}

void AndroidLoadFileSysThread::expandFolder(AndroidLoadFileSys& lister, _FileItem* item) {
    // Checked before each folder, so a cancel stops between listings.
    if (progress_->cancelled())
        throw -1;
    if (!item->isFolder)
        return;
    reportProgress(progress_, QString(), -1, tr("Loading:%1").arg(item->path));
    // A folder that already has children is not asked again; one that came back empty is asked on
    // every expansion.
    if (item->children.isEmpty())
        lister.listFolder(item->path, item);
    const QList<_FileItem*> children = item->children;
    for (_FileItem* child : children)
        expandFolder(lister, child);
}
