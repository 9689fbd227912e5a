#pragma once
// The system's use of the device library: loading it, arrival and departure
// notifications, lockdown sessions, lockdown values and service starts. A
// device is named by its UDID. Every operation runs on the caller's thread
// and opens and closes its own session; only the notification handler runs on
// a thread of the backend, and it does nothing but queue a call to the GUI
// thread.
//
// Failures to reach a device throw std::runtime_error whose text is plain
// text, its lines separated by "\n"; the box that shows it escapes it.
//
// Cancel: on a thread whose ServiceAbort was triggered (a worker's Cancel,
// ServiceAbort.h), every operation below that talks to a device throws the
// integer -1 before its next step (connection, pairing check, session start,
// value read or write, service start), so after a Cancel at most the step
// under way ends.
#include "CFType.h"
#include "DeviceSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DeviceBackend;
class ServiceConnection;

// Installs the backend every operation below uses (tests install a fake).
// Call before any device operation; not while one runs.
void mobiledevice_install_backend(std::shared_ptr<DeviceBackend> backend);
std::shared_ptr<DeviceBackend> mobiledevice_backend();

// Creates the libimobiledevice backend unless one is installed and asks
// usbmuxd whether it answers. True when it does; false with message
// otherwise (message is left alone on success). Never throws.
bool mobiledevice_load_libraries(QString& message);
// The outcome of the last load: a backend exists and usbmuxd answered.
bool mobiledevice_libraries_loaded();

// The start-up warning for a computer without iOS support (usbmuxd or
// libimobiledevice missing), as rich text: "IDS_NONE_INSTALL_ITUNES" in the
// QObject context, followed by a "HERE" link to helpPage when helpPage is
// not empty (no web base configured: no link).
QString mobiledevice_missing_support_text(const QString& helpPage);

// Subscribes receiver to arrivals and departures, loading the backend first
// when it is not loaded (failure: std::runtime_error with the loader's
// message). Each event calls connected or disconnected with the device's
// UDID on the GUI thread. The receiver must live on the GUI thread and
// guards the calls: events for a receiver that is gone or no longer
// subscribed are dropped. A second subscription replaces the first. Call
// from the GUI thread.
using DeviceEventHandler = std::function<void(const QString& udid)>;
void mobiledevice_subscribe(QObject* receiver, DeviceEventHandler connected, DeviceEventHandler disconnected);
// Ends the subscription; when it returns no further event reaches the
// receiver (events already queued are dropped). The main window calls it
// before it is destroyed. GUI thread.
void mobiledevice_unsubscribe();

// Opens a session: connect, pair when not paired, validate pairing, start
// session; every failure after the connect disconnects. Returns 0 with
// session open, or the first failing code with errorText set to
// "<tip>\n\nError code: <call>(<code>)" (plain text, as every error text).
int mobiledevice_open_session(const QString& udid, QString& errorText, DeviceSession& session);
// Stops the session and disconnects.
void mobiledevice_close_session(DeviceSession& session);

// Starts a service in a session of its own (closed before returning, also on
// failure) and returns its connection, which the caller owns and closes.
// Throws std::runtime_error with the session's error text or the service
// start's text.
std::unique_ptr<ServiceConnection> mobiledevice_start_service(const QString& udid, const char* serviceName);

// One value per key, in key order, read in one session; an empty entry for a
// value the device lacks. An empty domain or key is passed as none, so the
// key list {""} returns the whole domain as one dictionary. Throws
// std::runtime_error with the session's error text.
QList<CFType> mobiledevice_copy_values(const QString& udid, const QStringList& keys, const QString& domain);
// The library's result code. Throws only when no session can be opened.
int mobiledevice_set_value(const QString& udid, const QString& domain, const QString& key, const CFType& value);
