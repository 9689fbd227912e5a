#pragma once
// The file service protocol (AFC) spoken over a started "com.apple.afc" or
// app-container connection: one request packet, one reply packet, strictly
// in turn. Every packet of a connection carries the connection's number as
// its packet number (0 goes on the wire as 0x00000000FFFFFFFF).
//
// Every call runs on the caller's thread, blocks up to 60 s per send or
// receive step, and throws std::runtime_error on a failure of the transport,
// a status reply other than 0 or a reply of an unknown kind. A failure in
// the middle of a read or write leaves the bytes already moved in place.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class ServiceConnection;

// The connection a request goes over and the number its packets carry.
// Shared, so that a file outliving its connection finds it closed, not gone.
struct AfcSocket {
    std::shared_ptr<ServiceConnection> connection;
    qint32 number = 0;
};

enum AfcOpenMode : quint64 { AfcOpenRead = 1, AfcOpenWrite = 3 };

// The largest reply payload accepted; a longer announcement is a protocol
// error, refused before anything is allocated.
inline constexpr qint64 kAfcMaxPayload = 64 * 1024 * 1024;
// The status a request about a path that does not exist is answered with.
inline constexpr quint64 kAfcObjectNotFound = 8;
// Bytes asked for by one read request and sent by one write request.
inline constexpr quint32 kAfcReadChunk = 65536;
inline constexpr quint32 kAfcWriteChunk = 32768;

// The names in the device's order, "." and ".." included.
QStringList mobiledevice_afc_read_directory(const AfcSocket& socket, const QString& path);
// The device's key-value pairs of path (such as "st_size", "st_ifmt", "st_mtime").
// missing: when given, tells whether the device answered that path does not
// exist (kAfcObjectNotFound); that answer then gives no pairs and does not throw.
QMap<QString, QString> mobiledevice_afc_get_file_info(const AfcSocket& socket, const QString& path,
                                                      bool* missing = nullptr);
void mobiledevice_afc_make_dir(const AfcSocket& socket, const QString& path);
void mobiledevice_afc_remove_path(const AfcSocket& socket, const QString& path);
void mobiledevice_afc_rename_path(const AfcSocket& socket, const QString& from, const QString& to);
// The device's file handle; 0 when the reply carries none.
quint64 mobiledevice_afc_file_open(const AfcSocket& socket, const QString& path, quint64 mode);
void mobiledevice_afc_file_close(const AfcSocket& socket, quint64 handle);
// Reads up to length bytes into buffer in requests of at most kAfcReadChunk;
// an empty data reply ends the file. Never writes past buffer + length, also
// when the device sends more than was asked. Returns the count read.
quint32 mobiledevice_afc_file_read(const AfcSocket& socket, quint64 handle, char* buffer, quint32 length);
// Writes length bytes in requests of at most kAfcWriteChunk, each sent whole
// before its reply is read. Returns the count written.
quint32 mobiledevice_afc_file_write(const AfcSocket& socket, quint64 handle, const char* data, quint32 length);
// The low 32 bits of the reply's status code; no status throws.
quint32 mobiledevice_afc_file_lock(const AfcSocket& socket, quint64 handle, quint32 operation);

// Turns a "com.apple.mobile.house_arrest" connection into an AFC connection
// rooted at the app's container. Throws "can not find <appId>." when the
// device has no such app.
void mobiledevice_house_arrest_vend_container(ServiceConnection& connection, const QString& appId);
