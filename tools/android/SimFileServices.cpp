/*
 * Serves the simulated phone's file services over a SimSession. Each serve function loops on
 * readLine, handles its own request command and returns on any other line. Every phone path goes
 * through phoneFile, which joins it under a root: the fixture's "files" folder, its "thumbnails"
 * folder or the app's upload folder. Listing and deleting share answerFiles, so serveFiles and
 * stallingFiles answer alike until the stall. Media restore needs two header lines before its
 * offers, and thumbnail data goes out as Base64 lines that the computer acknowledges one by one.
 */
#include "SimFileServices.h"

#include "SimCompanionApp.h"
#include "SimSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace simfiles {
namespace {

// Splits on '/' so that only a whole ".." component is refused, while a name like "a..b" passes. A
// refused path is reported to the computer as "bad path" and then thrown, so no caller reaches the
// file system with it.
QString phoneFile(SimSession& s, const QString& root, const QString& phonePath) {
    if (phonePath.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        s.sendError(QStringLiteral("bad path"));
        throw SimError(QStringLiteral("%1: bad path %2").arg(s.service(), phonePath));
    }
    return root + QLatin1Char('/') + phonePath;
}

// Recomputed on each call from the session's fixture dir, so each session serves its own fixture.
QString storage(SimSession& s) { return s.fixtureDir().filePath(QStringLiteral("files")); }

// An empty upload folder is refused before any path is built: the computer sees "no storage" and
// the SimError ends the service.
QString uploads(SimSession& s) {
    const QString dir = s.app().uploadDir();
    if (dir.isEmpty()) {
        s.sendError(QStringLiteral("no storage"));
        throw SimError(QStringLiteral("%1: no upload folder").arg(s.service()));
    }
    return dir;
}

// Takes the argument after a command of `prefix` bytes as UTF-8 without further decoding; for
// "$path:/sdcard" with prefix 6 it gives "/sdcard".
QString text(const QByteArray& line, int prefix) { return QString::fromUtf8(line.mid(prefix)); }

void list(SimSession& s, const QString& phonePath) {
    const QDir dir(phoneFile(s, storage(s), phonePath));
    // Entries are reported as base plus name, so "/sdcard" and "/sdcard/" both give "/sdcard/DCIM"
    // and never "/sdcardDCIM".
    const QString base = phonePath.endsWith(QLatin1Char('/')) ? phonePath : phonePath + QLatin1Char('/');
    // Hidden entries are included and "." and ".." are left out, sorted by name. A missing folder
    // lists nothing, so the reply is just "$end:".
    for (const QFileInfo& e : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                QDir::Name)) {
        const QByteArray path = SimSession::field(base + e.fileName());
        // A file line carries the encoded path, "-", the size in bytes and the modification time
        // in ms since 1970, e.g. "$file:<path>,-,18,<ms>".
        if (e.isDir())
            s.sendCommand("$folder:", path);
        else
            s.sendCommand("$file:", path + ",-," + QByteArray::number(e.size()) + "," +
                                        QByteArray::number(e.lastModified().toMSecsSinceEpoch()));
    }
    s.sendCommand("$end:");
}

// One request of "files"; false for "$bye:" or anything else, which ends the service.
bool answerFiles(SimSession& s, const QByteArray& line) {
    if (line.startsWith("$path:")) {
        list(s, text(line, 6));
    } else if (line.startsWith("$del:")) {
        const QString path = phoneFile(s, storage(s), text(line, 5));
        // Folders are removed with everything in them. "$end:0" reports a failed removal,
        // including a path that does not exist.
        const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        s.sendCommand("$end:", removed ? "1" : "0");
    } else {
        return false;
    }
    return true;
}

}  // namespace

void serveFiles(SimSession& s) {
    while (answerFiles(s, s.readLine())) {
    }
}

// The flag is held by shared pointer so the test can read it after the session ends. If the
// computer sends a non-request before `answered` is reached, the function returns without stalling
// and `left` stays false.
std::function<void(SimSession&)> stallingFiles(int answered, std::shared_ptr<std::atomic<bool>> left) {
    return [answered, left](SimSession& s) {
        for (int i = 0; i < answered; ++i)
            if (!answerFiles(s, s.readLine()))
                return;
        s.readLine();  // taken, never answered
        // Reads until readLine throws. Only an error whose text says the connection was closed
        // sets `left`, and every SimError is rethrown.
        try {
            for (;;)
                s.readLine();
        } catch (const SimError& e) {
            if (QByteArray(e.what()).contains("closed the connection"))
                *left = true;
            throw;
        }
    };
}

// Each "$dload:" is answered with the file's size and then its data in kBlockBytes pieces. A file
// that cannot be opened, a missing one included, gets an "$error:" and the loop waits for the next
// request instead of ending.
void serveDownload(SimSession& s) {
    for (;;) {
        const QByteArray line = s.readLine();
        if (!line.startsWith("$dload:"))
            return;
        QFile file(phoneFile(s, storage(s), text(line, 7)));
        if (!file.open(QIODevice::ReadOnly)) {
            s.sendError(QStringLiteral("cannot open %1").arg(text(line, 7)));
            continue;
        }
        s.sendCommand("$file:", QByteArray::number(file.size()));
        s.sendFile(file, kBlockBytes);
    }
}

void serveUpload(SimSession& s) {
    for (;;) {
        const QByteArray line = s.readLine();
        if (!line.startsWith("$file:"))
            return;
        // Missing parent folders are created before opening. A failed open throws without telling
        // the computer.
        const QString path = phoneFile(s, uploads(s), text(line, 6));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw SimError(QStringLiteral("upload: cannot write %1").arg(path));
        s.receiveFile(file);
    }
}

void serveMediaRestore(SimSession& s) {
    // "images" and "videos" have their own item command; any other service, "music" and
    // "ringtones" included, uses "$music:".
    const QByteArray item = s.service() == QLatin1String("images")   ? "$img:"
                            : s.service() == QLatin1String("videos") ? "$video:"
                                                                     : "$music:";
    // Both header lines are required in this order before the first offer; their values are not
    // used.
    s.expect("$uid:");
    s.expect("$device:");
    const QString folder = uploads(s) + QLatin1Char('/') + s.service();
    QDir().mkpath(folder);
    for (;;) {
        const QByteArray line = s.readLine();
        if (!line.startsWith(item))
            return;
        // Only the first comma-separated field, decoded by unfield, is used as the name.
        const QString name = SimSession::unfield(line.mid(item.size()).split(',').value(0));
        const QString path = phoneFile(s, folder, name);
        // phoneFile has already thrown on a ".." name. A name with a slash, an empty name or one
        // already stored is declined with "0", so nothing is overwritten. A "1" is followed by the
        // computer's "$file:" and the data.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || QFileInfo::exists(path)) {
            s.sendLine("0");
        } else {
            s.sendLine("1");
            s.expect("$file:");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                throw SimError(QStringLiteral("media: cannot write %1").arg(path));
            s.receiveFile(file);
        }
        // Each offer, accepted or declined, is closed by echoing the item command.
        s.sendCommand(item);
    }
}

void serveThumbnails(SimSession& s) {
    for (;;) {
        const QByteArray line = s.readLine();
        if (!line.startsWith("$dload:"))
            return;
        // The request fields are path, pixels and quality; only the path is used.
        const QString phonePath = SimSession::unfield(line.mid(7).split(',').value(0));
        const QString own = phoneFile(s, s.fixtureDir().filePath(QStringLiteral("thumbnails")), phonePath);
        QFile file(QFileInfo::exists(own) ? own : phoneFile(s, storage(s), phonePath));
        // A missing or unreadable file is sent as size 0 with no data lines, not as an error.
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        s.sendCommand("$file:", QByteArray::number(data.size()));
        // Data goes out in slices of at most 3000 bytes, each Base64-encoded and acknowledged with
        // "."; 7000 bytes give slices of 3000, 3000 and 1000. A lone "." then ends the data, and
        // the computer's "$file:" closes the request.
        for (qsizetype at = 0; at < data.size(); at += 3000) {
            s.sendLine(data.mid(at, 3000).toBase64());
            s.expectExactly(".");
        }
        s.sendLine(".");
        s.expectExactly("$file:");
    }
}

}  // namespace simfiles
