/*
 * Plays the file relay. serve reads one plist request, records its Sources in the shared device,
 * may stall, then answers with the scripted status. Only for Acknowledged, in any letter case,
 * does it follow the reply with the archive() bytes written raw.
 */
#include "FakeFileRelayService.h"

#include "CFType.h"
#include "FakeServicePeer.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// libarchive write callback: appends each block to the QByteArray passed as client data and
// reports the whole length as written.
la_ssize_t append(struct archive*, void* out, const void* data, size_t length) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(length));
    return la_ssize_t(length);
}

}  // namespace

void FakeFileRelayDevice::recordSources(const QStringList& sources) {
    std::lock_guard lock(mutex_);
    sources_ = sources;
}

QStringList FakeFileRelayDevice::sources() const {
    std::lock_guard lock(mutex_);
    return sources_;
}

QByteArray FakeFileRelayService::archive(const QList<FakeRelayFile>& files) {
    QByteArray out;
    // The deleter frees the writer on return; archive_write_close runs first so the compressed
    // stream is finished into out.
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_cpio_newc(a.get());
    archive_write_add_filter_gzip(a.get());
    archive_write_open(a.get(), &out, nullptr, append, nullptr);
    for (const FakeRelayFile& f : files) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
        // Each entry is a regular file with a UTF-8 path, mode 0644 and the exact content size,
        // its header written before its data.
        archive_entry_set_pathname(e.get(), f.path.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), f.content.size());
        archive_write_header(a.get(), e.get());
        archive_write_data(a.get(), f.content.constData(), size_t(f.content.size()));
    }
    archive_write_close(a.get());
    return out;
}

void FakeFileRelayService::serve(FakeServicePeer& peer) {
    const CFType request = peer.readMessage();
    QStringList sources;
    const CFType list = request.value(QStringLiteral("Sources"));
    for (int i = 0; i < list.arrayCount(); ++i)
        sources.append(list.at(i).toString());
    device_->recordSources(sources);
    // Sources are recorded before the stall check, so a test sees what was asked for even when no
    // reply ever comes.
    if (device_->stall.stallIfArmed(peer))
        return;
    CFType reply = CFType::newDictionary();
    reply.set(QStringLiteral("Status"), CFType::fromString(device_->status));
    // A failed write, or any status other than Acknowledged, ends the service right after the
    // status reply.
    if (!peer.writeMessage(reply) ||
        device_->status.compare(QLatin1String("Acknowledged"), Qt::CaseInsensitive) != 0)
        return;
    // The archive goes out as raw bytes after the plist reply; returning then lets the peer be
    // closed, which ends the stream.
    peer.writeAll(archive(device_->files));
}
