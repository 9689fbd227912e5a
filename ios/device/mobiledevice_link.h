#pragma once
// DeviceLink: the message layer of the synchronisation and backup services.
// A message is an array whose element 0, a string beginning "DL", names it.
// Every send and receive waits up to 60 s; every failure throws
// std::runtime_error and leaves the connection open for its owner to close.
#include "CFType.h"

#include <QString>

class ServiceConnection;

// Element 0 of a received message when it is an array with a string there;
// "" otherwise.
QString mobiledevice_link_message_name(const CFType& message);

// The opening handshake: a device that is ready at once gets no reply;
// otherwise its version message is answered with "DLVersionsOk" and it must
// then say "DLMessageDeviceReady".
void mobiledevice_link_sc_version_exchange(ServiceConnection& connection);
// Sends ["DLMessageProcessMessage", message] as a binary property list and
// returns an independent copy of what was sent (context for error texts).
CFType mobiledevice_link_sc_send_process_message(ServiceConnection& connection, const CFType& message);
// Receives one message whose name begins "DL" in any letter case; context is
// the request it answers (may be empty).
void mobiledevice_link_sc_recv_dlmessaeg(ServiceConnection& connection, CFType& message, QString& name,
                                         const CFType& context);
// Receives one message named exactly "DLMessageProcessMessage" and returns an
// independent copy of its element 1 (empty when it has none); whole, when
// given, receives the whole message.
CFType mobiledevice_link_sc_recv_process_message(ServiceConnection& connection, const CFType& context,
                                                 CFType* whole = nullptr);
// Sends ["DLMessageDisconnect", reason] as a binary property list.
void mobiledevice_link_sc_send_disconnect(ServiceConnection& connection, const QString& reason);

// What stands for an empty string argument in DeviceLink messages.
inline constexpr char kEmptyParameterString[] = "___EmptyParameterString___";
