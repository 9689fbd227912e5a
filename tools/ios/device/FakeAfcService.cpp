/*
 * Serves a file protocol over a host folder for tests. readRequest splits a 40-byte header of
 * little-endian words from the parameters and data. Session::run reads, records and answers one
 * request at a time on a peer, answering through writeReply and writeStatus. FakeAfcDevice keeps
 * injected faults, extra listing names, failing paths and recorded requests under one mutex, so a
 * test can set and read them while a session serves. FakeHouseArrestService takes one plist
 * command and, for a known identifier, continues the same connection as a Session rooted at that
 * container's folder.
 */
#include "FakeAfcService.h"

#include "CFType.h"
#include "FakeServicePeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

// The header is an 8-byte magic followed by four 8-byte words: entire length, this packet's
// length, packet number and operation.
constexpr qint64 kHeader = 40;
// This caps each request's parameters plus data and the size of each read.
constexpr qint64 kMaxRequest = 64 * 1024 * 1024;

// Operations not answered here get a failed status.
enum : quint64 {
    OpStatus = 1, OpData = 2, OpReadDir = 3, OpRemovePath = 8, OpMakeDir = 9, OpGetFileInfo = 10,
    OpFileOpen = 13, OpFileOpenResult = 14, OpFileRead = 15, OpFileWrite = 16, OpFileClose = 20,
    OpRenamePath = 24, OpFileLock = 27,
};

// Reads as 0 when fewer than 8 bytes remain, so a missing handle is 0, and no open file ever has
// that handle.
quint64 wordAt(const QByteArray& b, qsizetype at) {
    return b.size() >= at + 8 ? qFromLittleEndian<quint64>(b.constData() + at) : 0;
}

QByteArray word(quint64 v) {
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// The NUL-terminated strings of params from offset on.
QStringList strings(const QByteArray& params, qsizetype from = 0) {
    // Text after the last NUL is dropped, and empty strings between adjacent NULs are kept. For
    // example, "a\0\0b" gives "a" and "".
    QStringList out;
    for (qsizetype nul; (nul = params.indexOf('\0', from)) >= 0; from = nul + 1)
        out.append(QString::fromUtf8(params.constData() + from, nul - from));
    return out;
}

// One connection's worth of the file service over a folder.
class Session {
public:
    // The root is cleaned and made absolute, so local's prefix test compares paths in the same
    // form.
    Session(FakeServicePeer& peer, FakeAfcDevice& device, const QString& root)
        : peer_(peer), device_(device), root_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())) {}
    // Files the client left open are closed with the session.
    ~Session() {
        for (auto& [h, f] : files_)
            delete f;
    }

    // Each request is recorded before any stall or answer, so tests see it even when the session
    // then ends. The loop stops on a bad header, an armed stall, or an answer that returns false.
    void run() {
        for (;;) {
            FakeAfcRequest r;
            QByteArray data;
            if (!FakeAfcService::readRequest(peer_, r, &data))
                return;
            device_.record(r);
            if (device_.stall.stallIfArmed(peer_) || !answer(r, data))
                return;
        }
    }

private:
    // The host path of a device path; empty when it would leave the root.
    QString local(const QString& devicePath) const {
        // cleanPath resolves "..", and the trailing slash rejects siblings. For example, with root
        // /tmp/r, "../r2/f" becomes /tmp/r2/f, which is not under /tmp/r/, so the result is empty.
        const QString p = QDir::cleanPath(root_ + QLatin1Char('/') + devicePath);
        return p == root_ || p.startsWith(root_ + QLatin1Char('/')) ? p : QString();
    }

    bool status(quint64 code) { return FakeAfcService::writeStatus(peer_, code); }
    bool ok(bool done) { return status(done ? 0 : FakeAfcDevice::kStatusFailed); }

    // Open's parameters begin with an 8-byte mode word, so its path starts at offset 8. Injected
    // failures are checked against the device path before any work is done.
    bool answer(const FakeAfcRequest& r, const QByteArray& data) {
        const QStringList s = strings(r.params, r.operation == OpFileOpen ? 8 : 0);
        const QString path = s.isEmpty() ? QString() : local(s.first());
        if (!s.isEmpty() && device_.isFailing(r.operation, s.first()))
            return status(FakeAfcDevice::kStatusFailed);
        switch (r.operation) {
        case OpReadDir: {
            QDir dir(path);
            if (path.isEmpty() || !dir.exists())
                return status(FakeAfcDevice::kStatusNotFound);
            // The listing is NUL-separated: "." and "..", then the folder's entries by name
            // including hidden ones, then names the test added, which may be arbitrary bytes.
            QByteArray out(".\0..\0", 5);
            for (const QString& n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name))
                out += n.toUtf8() + '\0';
            for (const QByteArray& n : device_.listingNames(s.first()))
                out += n + '\0';
            return FakeAfcService::writeReply(peer_, OpData, out);
        }
        case OpGetFileInfo: {
            const QFileInfo fi(path);
            // isSymLink also catches a link whose target is missing.
            if (path.isEmpty() || (!fi.exists() && !fi.isSymLink()))
                return status(FakeAfcDevice::kStatusNotFound);
            const char* type = fi.isSymLink() ? "S_IFLNK" : fi.isDir() ? "S_IFDIR" : "S_IFREG";
            QByteArray out;
            // Pairs of key and value, each NUL-terminated. Links report size 0, and mtime is
            // milliseconds times 10^6, which is nanoseconds.
            out += "st_size" + QByteArray(1, '\0') + QByteArray::number(fi.isSymLink() ? 0 : fi.size()) + '\0';
            out += "st_ifmt" + QByteArray(1, '\0') + type + '\0';
            out += "st_mtime" + QByteArray(1, '\0') +
                   QByteArray::number(fi.lastModified().toMSecsSinceEpoch() * 1000000) + '\0';
            return FakeAfcService::writeReply(peer_, OpData, out);
        }
        case OpMakeDir:
            // mkpath creates missing parents.
            return ok(!path.isEmpty() && QDir().mkpath(path));
        case OpRemovePath: {
            const QFileInfo fi(path);
            // The root itself is never removed. Directories go through rmdir, and links, even to
            // directories, through QFile::remove.
            if (path.isEmpty() || path == root_ || (!fi.exists() && !fi.isSymLink()))
                return status(FakeAfcDevice::kStatusNotFound);
            return ok(fi.isDir() && !fi.isSymLink() ? QDir().rmdir(path) : QFile::remove(path));
        }
        case OpRenamePath: {
            const QString to = s.size() > 1 ? local(s.at(1)) : QString();
            // Both paths must resolve inside the root.
            return ok(!path.isEmpty() && !to.isEmpty() && QDir().rename(path, to));
        }
        case OpFileOpen: {
            const quint64 mode = wordAt(r.params, 0);
            // Mode 1 is read-only, 2 is read-write, and every other value opens read-write and
            // truncates.
            QIODevice::OpenMode m = mode == 1   ? QIODevice::ReadOnly
                                    : mode == 2 ? QIODevice::ReadWrite
                                                : QIODevice::ReadWrite | QIODevice::Truncate;
            auto* f = new QFile(path);
            if (path.isEmpty() || QFileInfo(path).isDir() || !f->open(m)) {
                delete f;
                return status(FakeAfcDevice::kStatusNotFound);
            }
            // Handles start at 1 and increase per session, and they are never reused.
            files_[++lastHandle_] = f;
            return FakeAfcService::writeReply(peer_, OpFileOpenResult, word(lastHandle_));
        }
        case OpFileRead: {
            QFile* f = file(wordAt(r.params, 0));
            if (!f)
                return status(FakeAfcDevice::kStatusFailed);
            // asked is capped at kMaxRequest.
            const qint64 asked = qint64(std::min<quint64>(wordAt(r.params, 8), quint64(kMaxRequest)));
            QByteArray bytes = f->read(asked);
            switch (device_.readFault()) {
            case FakeAfcDevice::ReadFault::None:
                return FakeAfcService::writeReply(peer_, OpData, bytes);
            case FakeAfcDevice::ReadFault::ShortReply:
                // The header announces 100 bytes more than are sent, and the session ends.
                FakeAfcService::writeReply(peer_, OpData, bytes, 100);
                return false;  // the promised rest never comes
            case FakeAfcDevice::ReadFault::OversizedReply:
                return FakeAfcService::writeReply(peer_, OpData, bytes + QByteArray(4096, '\xEE'));
            case FakeAfcDevice::ReadFault::UnknownReply:
                // Operation 7 is not among the handled operations, and its payload is one word.
                return FakeAfcService::writeReply(peer_, 7, word(42));
            case FakeAfcDevice::ReadFault::Overlong: {
                // The reply is padded with 'x' up to asked, but filler_ caps the total padding
                // over the session at kOverlongBytes. For example, asked 100, 30 bytes read and 50
                // bytes left give 50 bytes of filler.
                const qint64 filler = std::min(asked - bytes.size(), FakeAfcDevice::kOverlongBytes - filler_);
                filler_ += filler;
                return FakeAfcService::writeReply(peer_, OpData, bytes + QByteArray(filler, 'x'));
            }
            }
            return false;
        }
        case OpFileWrite: {
            QFile* f = file(wordAt(r.params, 0));
            // data is the part after the parameters, and success needs every byte written.
            return ok(f && f->write(data) == data.size());
        }
        case OpFileClose: {
            auto it = files_.find(wordAt(r.params, 0));
            if (it == files_.end())
                return status(FakeAfcDevice::kStatusFailed);
            delete it->second;
            files_.erase(it);
            return status(0);
        }
        case OpFileLock:
            // Succeeds for any open handle, without taking a lock.
            return ok(file(wordAt(r.params, 0)) != nullptr);
        default:
            return status(FakeAfcDevice::kStatusFailed);
        }
    }

    QFile* file(quint64 handle) {
        auto it = files_.find(handle);
        return it == files_.end() ? nullptr : it->second;
    }

    FakeServicePeer& peer_;
    FakeAfcDevice& device_;
    QString root_;
    std::map<quint64, QFile*> files_;
    quint64 lastHandle_ = 0;
    qint64 filler_ = 0;  // sent past files' ends
};

}  // namespace

void FakeAfcDevice::setReadFault(ReadFault fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

FakeAfcDevice::ReadFault FakeAfcDevice::readFault() const {
    std::lock_guard lock(mutex_);
    return fault_;
}

void FakeAfcDevice::addListingName(const QString& devicePath, const QByteArray& name) {
    std::lock_guard lock(mutex_);
    listingNames_[devicePath].append(name);
}

QList<QByteArray> FakeAfcDevice::listingNames(const QString& devicePath) const {
    std::lock_guard lock(mutex_);
    return listingNames_.value(devicePath);
}

void FakeAfcDevice::failListing(const QString& devicePath) {
    std::lock_guard lock(mutex_);
    failingListings_.insert(devicePath);
}

void FakeAfcDevice::failStat(const QString& devicePath) {
    std::lock_guard lock(mutex_);
    failingStats_.insert(devicePath);
}

bool FakeAfcDevice::isFailing(quint64 operation, const QString& devicePath) const {
    std::lock_guard lock(mutex_);
    return (operation == OpReadDir && failingListings_.contains(devicePath)) ||
           (operation == OpGetFileInfo && failingStats_.contains(devicePath));
}

void FakeAfcDevice::record(const FakeAfcRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.append(request);
}

QList<FakeAfcRequest> FakeAfcDevice::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Filters a copy from requests(), so the mutex is not held while looping.
QList<FakeAfcRequest> FakeAfcDevice::requests(quint64 operation) const {
    QList<FakeAfcRequest> out;
    for (const FakeAfcRequest& r : requests())
        if (r.operation == operation)
            out.append(r);
    return out;
}

void FakeAfcDevice::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// thisLength covers header and parameters, and entireLength adds the data. For example, entire 60
// and this 48 give 8 parameter bytes and 12 data bytes. The data is read even when data is null,
// so the next request starts at the right byte.
bool FakeAfcService::readRequest(FakeServicePeer& peer, FakeAfcRequest& r, QByteArray* data) {
    bool ok = false;
    r.header = peer.readExact(kHeader, &ok);
    if (!ok || !r.header.startsWith("CFA6LPAA"))
        return false;
    r.entireLength = wordAt(r.header, 8);
    r.thisLength = wordAt(r.header, 16);
    r.packetNumber = wordAt(r.header, 24);
    r.operation = wordAt(r.header, 32);
    if (r.thisLength < quint64(kHeader) || r.entireLength < r.thisLength ||
        r.entireLength > quint64(kHeader + kMaxRequest))
        return false;
    r.params = peer.readExact(qint64(r.thisLength) - kHeader, &ok);
    if (!ok)
        return false;
    r.dataLength = qint64(r.entireLength - r.thisLength);
    const QByteArray rest = peer.readExact(r.dataLength, &ok);
    if (data)
        *data = rest;
    return ok;
}

// Both length fields are equal, so a reply has no separate data part. announcedExtra raises both
// to claim bytes that are never sent. The packet number is always 0.
bool FakeAfcService::writeReply(FakeServicePeer& peer, quint64 operation, const QByteArray& payload,
                                qint64 announcedExtra) {
    QByteArray h("CFA6LPAA");
    h += word(quint64(kHeader + payload.size() + announcedExtra));
    h += word(quint64(kHeader + payload.size() + announcedExtra));
    h += word(0);
    h += word(operation);
    return peer.writeAll(h + payload);
}

bool FakeAfcService::writeStatus(FakeServicePeer& peer, quint64 code) { return writeReply(peer, OpStatus, word(code)); }

void FakeAfcService::serve(FakeServicePeer& peer) { Session(peer, *device_, root_).run(); }

// Only a VendContainer command for a known identifier gets Complete. Any other command gets an
// Error reply and the connection ends. After Complete, the same peer carries file requests rooted
// at that container's folder.
void FakeHouseArrestService::serve(FakeServicePeer& peer) {
    const CFType command = peer.readMessage();
    const QString id = command.value(QStringLiteral("Identifier")).toString();
    CFType reply = CFType::newDictionary();
    const auto it = containers_.constFind(id);
    if (command.value(QStringLiteral("Command")).toString() != QLatin1String("VendContainer") ||
        it == containers_.constEnd()) {
        reply.set(QStringLiteral("Error"), CFType::fromString(QStringLiteral("ApplicationLookupFailed")));
        peer.writeMessage(reply);
        return;
    }
    reply.set(QStringLiteral("Status"), CFType::fromString(QStringLiteral("Complete")));
    if (peer.writeMessage(reply))
        Session(peer, *device_, it.value()).run();
}
