#pragma once
// The byte primitives over a started service's connection and the framing
// most device services speak: one property list (XML or binary) behind its
// length as 4 bytes big-endian, nothing between frames. All calls run on the
// caller's thread and block it.
// A frame that fails because the thread's ServiceAbort shut the connection
// down throws the integer -1 (a worker's cancel) instead of an error.
#include "CFType.h"

#include <QtGlobal>

class ServiceConnection;

// Timeouts of the device messages.
inline constexpr int kDeviceMessageTimeoutMs = 60000;
inline constexpr int kDeviceLongReplyTimeoutMs = 3600000;
// The largest frame body accepted from a device.
inline constexpr quint32 kMaxFrameBytes = 64u * 1024 * 1024;

// Waits for the connection; timeoutMs < 1 waits without limit. 1 ready, 0
// timed out, negative on error.
int mobiledevice_socket_wait(ServiceConnection& connection, int timeoutMs, bool forReading);
// Sends all length bytes, continuing after partial sends until done or until
// timeoutMs (< 1: no limit) has passed. Returns the count sent: less than
// length after the time limit, a close or an error; 0 at once for length < 1.
// Never throws.
qint64 mobiledevice_send(ServiceConnection& connection, const char* data, qint64 length, int timeoutMs);
// Fills buffer: repeats receiving until length bytes arrived, a wait of
// timeoutMs (< 1: no limit) ends without data, or the peer closes. Returns
// the count received; 0 at once for length < 1. Never throws.
qint64 mobiledevice_recv(ServiceConnection& connection, char* buffer, qint64 length, int timeoutMs);
void mobiledevice_close_socket(ServiceConnection& connection);

// Sends message as one frame, binary or XML. A value that cannot be written
// as a property list sends nothing and raises nothing. Throws
// std::runtime_error when the frame could not be sent whole.
void mobiledevice_sendmsg(ServiceConnection& connection, const CFType& message, bool binary, int timeoutMs);
// Receives one frame (60 s for its length, timeoutMs for each wait of its
// body) and returns the body parsed; a body that is no property list gives an
// empty value. sentMessage (may be empty) is the request answered, quoted in
// error texts. Throws std::runtime_error on a short read, on a length over
// kMaxFrameBytes, which is refused before anything is allocated, and on a body
// that plistBound refuses (nested too deep, say), which is never parsed.
CFType mobiledevice_recmsg(ServiceConnection& connection, const CFType& sentMessage, int timeoutMs);

// A device's reply as it goes into an error text (plain text, escaped by the
// box that shows it): its top level only, a dictionary's keys with their
// values and an array's items, each nested container by its size; cut to 800
// characters.
QString mobiledevice_reply_text(const CFType& reply);
