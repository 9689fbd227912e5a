#pragma once
// A connection to a device's file service: its media file system, or an
// app's container through "com.apple.mobile.house_arrest". start and close
// throw std::runtime_error; the file and folder operations never throw and
// turn every failure into false, an empty record or an empty list.
//
// The connection owns its service connection (destroying it closes it).
// Close every AfcFile opened through it first: a file left open finds the
// connection closed and its own close fails quietly.
// Runs on the caller's thread, one thread at a time.
#include "AfcFileInfo.h"
#include "mobiledevice_afc.h"

#include <QList>
#include <QString>

#include <memory>

class AfcFile;
class ServiceConnection;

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
    // The files and folders of folder, in the device's order, without "." and
    // "..", links and special files; empty when the folder cannot be read.
    QList<AfcFileInfo> list(const QString& folder);

private:
    QString device_;
    AfcSocket socket_;
};
