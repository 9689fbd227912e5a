#pragma once
// The client of the device's file relay ("com.apple.mobile.file_relay"): one
// request for the archive of named source groups ("UserDatabases"). Once the
// device has acknowledged, the archive follows on the same connection as raw
// bytes, ended by the device closing it; the caller reads it to the end and
// closes the connection. Throws std::runtime_error.
#include <QStringList>

#include <memory>

class ServiceConnection;

std::unique_ptr<ServiceConnection> mobiledevice_file_relay_start(const QString& device);
// Returns once the device said "Acknowledged" (in any letter case); any other
// reply throws "invalid feedback.\n<reply>". Waits up to an hour for the reply.
void mobiledevice_file_relay_request(ServiceConnection& connection, const QStringList& sources);
