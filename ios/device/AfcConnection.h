#pragma once
// A connection to a device's file service: its media file system, or an
// app's container through "com.apple.mobile.house_arrest". start and close
// throw std::runtime_error, and so does readFolder; the other file and
// folder operations never throw and turn every failure into false, an empty
// record or an empty list.
//
// The connection owns its service connection (destroying it closes it).
// Close every AfcFile opened through it first: a file left open finds the
// connection closed and its own close fails quietly.
// Runs on the caller's thread, one thread at a time.
#include "AfcFileInfo.h"
#include "mobiledevice_afc.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class AfcFile;
class ServiceConnection;

// The paths of the entries of folder that a listing names, in the device's
// order ("/" joins them; a "/" ending folder is not doubled, and a backslash
// in folder counts as "/"). Left out: ".", "..", the empty name and every name holding
// "/" or NUL, so each path lies exactly one level below folder.
QStringList afcEntryPaths(const QString& folder, const QStringList& names);

class AfcConnection {
public:
    // device: the UDID the device is reached by.
    explicit AfcConnection(const QString& device);
    ~AfcConnection();
    AfcConnection(const AfcConnection&) = delete;
    AfcConnection& operator=(const AfcConnection&) = delete;

    // An empty appId starts "com.apple.afc"; otherwise house_arrest, which is
    // then asked for the app's container. On a failed container request the
    // house_arrest connection stays held until close. Does nothing when a
    // connection is held already.
    void start(const QString& appId = QString());
    void close();
    bool isStarted() const;

    bool makeDir(const QString& path);
    // A file or an empty folder.
    bool remove(const QString& path);
    bool rename(const QString& from, const QString& to);
    // On success out holds the device's handle; on failure out is untouched.
    // A handle of 0 counts as a failure. Pass a closed AfcFile.
    bool open(const QString& path, quint64 mode, AfcFile& out);
    bool openForRead(const QString& path, AfcFile& out) { return open(path, AfcOpenRead, out); }
    bool openForWrite(const QString& path, AfcFile& out) { return open(path, AfcOpenWrite, out); }
    // An empty record when the path is missing or the request failed.
    AfcFileInfo stat(const QString& path);
    // The files and folders of folder, in the device's order, without links
    // and special files, each one level below folder (afcEntryPaths). An
    // entry gone between the listing and its stat (a camera roll changing
    // while it is read) is left out. Throws std::runtime_error when the
    // folder or one of its entries cannot be read: a walker that copies or
    // removes a tree must not take an unreadable folder for an empty one.
    QList<AfcFileInfo> readFolder(const QString& folder);
    // readFolder, or an empty list when it fails.
    QList<AfcFileInfo> list(const QString& folder);

private:
    // stat that throws the service's failure; a path the device does not
    // find gives an empty record.
    AfcFileInfo statOf(const QString& path);

    QString device_;
    AfcSocket socket_;
};
