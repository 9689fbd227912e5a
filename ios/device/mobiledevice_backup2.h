#pragma once
// A small client of the device's backup service "com.apple.mobilebackup2":
// the service start with its DeviceLink handshake, the protocol version
// exchange, and the requests to back up and to switch cloud backup on or
// off, each carried in a "DLMessageProcessMessage". What a device sends
// while a backup runs is not handled here. Every call throws
// std::runtime_error on a failure; the caller owns and closes the connection.
#include "CFType.h"

#include <QList>
#include <QString>

#include <memory>

class ServiceConnection;

// Starts the service into connection (held by the caller whatever fails next)
// and runs the DeviceLink handshake.
void mobiledevice_backup2_start(const QString& device, std::unique_ptr<ServiceConnection>& connection);
// Any DeviceLink message, with its name.
void mobiledevice_backup2_receive_message(ServiceConnection& connection, CFType& message, QString& name);
// Sets "MessageName" in dictionary (the caller's own) and sends it; returns
// an independent copy of what was sent.
CFType mobiledevice_backup2_send_message(ServiceConnection& connection, const QString& name, CFType& dictionary);
// Sends ["DLMessageStatusResponse", code, text, dictionary], with the empty
// parameter string for an empty text or no dictionary; returns a copy.
CFType mobiledevice_backup2_send_status_response(ServiceConnection& connection, int code, const QString& text,
                                                 const CFType& dictionary = CFType());
// Receives the response to request; its "MessageName" must be "Response".
// errorCode gets its "ErrorCode" (0 when missing); whole, when given, the
// whole message. Returns the response dictionary.
CFType mobiledevice_backup2_receive_response(ServiceConnection& connection, int& errorCode, const CFType& request,
                                             CFType* whole = nullptr);
// Sends request name to target, with "SourceIdentifier" when source is not
// empty and options when given. Returns what was sent.
CFType mobiledevice_backup2_send_request(ServiceConnection& connection, const QString& name, const QString& target,
                                         const QString& source, const CFType& options = CFType());
void mobiledevice_backup2_set_cloud_backup(ServiceConnection& connection, const QString& udid, bool enable);
// Sends the request only; the device's answer is not read here.
void mobiledevice_backup2_request_backup(ServiceConnection& connection, const QString& udid, bool full);
// Offers versions; returns the version the device chose (0 when it named none).
double mobiledevice_backup2_version_exchange(ServiceConnection& connection, const QList<double>& versions);
