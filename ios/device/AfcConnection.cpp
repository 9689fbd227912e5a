/*
 * Holds one service connection in socket_ and hands it to each mobiledevice_afc_* call, turning a
 * thrown std::exception into false or an empty result. readFolder joins the listed names with
 * afcEntryPaths and stats each one through statOf, rethrowing any failure, which stat and list
 * then swallow.
 */
#include "AfcConnection.h"

#include "AfcFile.h"
#include "ServiceConnection.h"
#include "mobiledevice.h"

#include "core/FileItem.h"

#include <atomic>
#include <exception>
#include <stdexcept>

namespace {

// Each started connection gets a number of its own for its packets, as a
// socket value would be; 0 is never handed out.
qint32 nextConnectionNumber() {
    static std::atomic<qint32> counter{0};
    // When the increment wraps past the largest qint32 to a negative value, the loop stores 0, so
    // the next number handed out is 1 again.
    qint32 n;
    while ((n = ++counter) <= 0)
        counter = 0;
    return n;
}

}  // namespace

AfcConnection::AfcConnection(const QString& device) : device_(device) {}

AfcConnection::~AfcConnection() { close(); }

void AfcConnection::start(const QString& appId) {
    if (socket_.connection)
        return;
    const char* service = appId.isEmpty() ? "com.apple.afc" : "com.apple.mobile.house_arrest";
    // socket_ is set before the container request, so if that request throws, close and the
    // destructor can still close the house_arrest connection.
    socket_ = AfcSocket{mobiledevice_start_service(device_, service), nextConnectionNumber()};
    if (!appId.isEmpty())
        mobiledevice_house_arrest_vend_container(*socket_.connection, appId);
}

void AfcConnection::close() {
    if (socket_.connection)
        socket_.connection->close();
    socket_ = AfcSocket{};
}

bool AfcConnection::isStarted() const { return socket_.connection != nullptr; }

bool AfcConnection::makeDir(const QString& path) {
    try {
        mobiledevice_afc_make_dir(socket_, path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AfcConnection::remove(const QString& path) {
    try {
        mobiledevice_afc_remove_path(socket_, path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AfcConnection::rename(const QString& from, const QString& to) {
    try {
        mobiledevice_afc_rename_path(socket_, from, to);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AfcConnection::open(const QString& path, quint64 mode, AfcFile& out) {
    try {
        const quint64 handle = mobiledevice_afc_file_open(socket_, path, mode);
        if (handle == 0)
            return false;
        // AfcConnection is AfcFile's friend, so it sets the fields directly; out keeps its own
        // copy of socket_ for its reads, writes and close.
        out.socket_ = socket_;
        out.handle_ = handle;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

AfcFileInfo AfcConnection::statOf(const QString& path) {
    bool missing = false;
    const QMap<QString, QString> map = mobiledevice_afc_get_file_info(socket_, path, &missing);
    if (missing)
        return AfcFileInfo();
    AfcFileInfo info(path);
    info.type = map.value(QStringLiteral("st_ifmt"));
    // A missing key gives an empty string, so size falls to 0 and type stays empty, which leaves
    // exists false even though path is set.
    info.size = map.value(QStringLiteral("st_size")).toLongLong();
    if (map.contains(QStringLiteral("st_mtime"))) {
        const qint64 ns = map.value(QStringLiteral("st_mtime")).toLongLong();
        // st_mtime is in nanoseconds: 1500000000250000000 becomes 1500000000250 ms.
        info.mtime = QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::LocalTime);
    }
    return info;
}

AfcFileInfo AfcConnection::stat(const QString& path) {
    try {
        return statOf(path);
    } catch (const std::exception&) {
        return AfcFileInfo();
    }
}

QStringList afcEntryPaths(const QString& folder, const QStringList& names) {
    QString base = folder;
    // Backslashes turn into '/' first, so a folder given as \DCIM is joined like /DCIM.
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList paths;
    for (const QString& name : names) {
        const QString path = entryPath(base, name);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QList<AfcFileInfo> AfcConnection::readFolder(const QString& folder) {
    QList<AfcFileInfo> out;
    try {
        for (const QString& path : afcEntryPaths(folder, mobiledevice_afc_read_directory(socket_, folder))) {
            AfcFileInfo info = statOf(path);
            // An entry gone since the listing comes back from statOf with no type and fails both
            // tests, as links and special files do.
            if (info.isFile() || info.isDir())
                out.append(info);
        }
    } catch (const std::exception& e) {
        // Rethrows any failure, whether of the listing or of one entry's stat, with the folder
        // named in the message.
        throw std::runtime_error(
            QStringLiteral("read folder %1 failed. %2").arg(folder, QString::fromUtf8(e.what())).toUtf8().toStdString());
    }
    return out;
}

QList<AfcFileInfo> AfcConnection::list(const QString& folder) {
    try {
        return readFolder(folder);
    } catch (const std::exception&) {
        return {};
    }
}
