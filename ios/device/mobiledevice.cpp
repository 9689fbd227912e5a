/*
 * Keeps one backend and at most one event subscription behind a mutex, and turns the backend's
 * connect, pair, validate and session steps into the operations the header declares.
 * mobiledevice_load_libraries creates an ImobiledeviceBackend when none is installed, probes it
 * and records the outcome that mobiledevice_libraries_loaded reports. mobiledevice_subscribe needs
 * a loaded backend, replaces any earlier subscription, and sends backend events through a
 * flag-guarded Subscription to the GUI thread. Each device operation opens its own DeviceSession
 * through openOrThrow and calls ServiceAbort::check between steps, so a cancel throws before the
 * next step.
 */
#include "mobiledevice.h"

#include "DeviceBackend.h"
#include "ImobiledeviceBackend.h"
#include "ServiceAbort.h"
#include "ServiceConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

// Shared by the global, the backend callback and every queued delivery, so the object lives until
// the last of them is done. Clearing active is what stops an old subscription, including
// deliveries already queued.
struct Subscription {
    QPointer<QObject> receiver;  // read on the GUI thread only
    DeviceEventHandler connected;
    DeviceEventHandler disconnected;
    // Atomic because the backend thread reads it while mobiledevice_unsubscribe stores false on
    // the GUI thread.
    std::atomic<bool> active{true};
};

std::mutex gMutex;  // guards the three globals below
std::shared_ptr<DeviceBackend> gBackend;
bool gLoaded = false;
std::shared_ptr<Subscription> gSubscription;

const char kSessionTip[] =
    "Please restart your iPhone and computer to try again. If a prompt message pops out on your iPhone, "
    "please click \"Trust\".";

// Builds the std::runtime_error every failure here throws, carrying the text as UTF-8.
std::runtime_error error(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }

// For steps that need a backend to exist; it throws the same text a failed load reports.
std::shared_ptr<DeviceBackend> backendOrThrow() {
    std::shared_ptr<DeviceBackend> b = mobiledevice_backend();
    if (!b)
        throw error(QStringLiteral("Failed to load (Mobile Device) framework."));
    return b;
}

// Throws the errorText that mobiledevice_open_session wrote, so callers get the tip and the
// failing call's code; on success the caller owns the open session.
DeviceSession openOrThrow(const QString& udid) {
    QString text;
    DeviceSession session;
    if (mobiledevice_open_session(udid, text, session) != 0)
        throw error(text);
    return session;
}

// Runs on a backend thread: only queues the delivery to the GUI thread, where
// the receiver is tested and called.
void deliver(const std::shared_ptr<Subscription>& sub, DeviceEvent event, const QString& udid) {
    // Without an application object there is no event loop to queue onto, so the event is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued to the application object, so the lambda runs on that object's thread; the copy of
    // sub keeps the subscription alive until it runs.
    QMetaObject::invokeMethod(
        app,
        [sub, event, udid] {
            // The QPointer reads null once the receiver has been destroyed, so a late event never
            // reaches a deleted object.
            QObject* receiver = sub->receiver.data();
            if (!sub->active.load() || !receiver)
                return;
            (event == DeviceEvent::Arrived ? sub->connected : sub->disconnected)(udid);
        },
        Qt::QueuedConnection);
}

}  // namespace

void mobiledevice_install_backend(std::shared_ptr<DeviceBackend> backend) {
    std::lock_guard lock(gMutex);
    gBackend = std::move(backend);
    // A new backend counts as not loaded until mobiledevice_load_libraries has probed it.
    gLoaded = false;
}

std::shared_ptr<DeviceBackend> mobiledevice_backend() {
    std::lock_guard lock(gMutex);
    return gBackend;
}

bool mobiledevice_load_libraries(QString& message) {
    std::shared_ptr<DeviceBackend> backend = mobiledevice_backend();
    if (!backend) {
        // Created outside the lock and installed only if no backend appeared meanwhile; backend is
        // then reread, so concurrent callers all probe whichever backend was installed.
        backend = std::make_shared<ImobiledeviceBackend>();
        std::lock_guard lock(gMutex);
        if (!gBackend)
            gBackend = backend;
        backend = gBackend;
    }
    QString reason;
    // Probed outside the lock, so other calls that take the mutex are not held up while usbmuxd is
    // asked.
    const bool ok = backend->probe(reason);
    {
        std::lock_guard lock(gMutex);
        gLoaded = ok;
    }
    if (!ok) {
        qWarning("iOS support off: %s", qPrintable(reason));
        message = QStringLiteral("Failed to load (Mobile Device) framework.");
    }
    return ok;
}

bool mobiledevice_libraries_loaded() {
    std::lock_guard lock(gMutex);
    return gBackend && gLoaded;
}

QString mobiledevice_missing_support_text(const QString& helpPage) {
    QString text = QObject::tr("IDS_NONE_INSTALL_ITUNES");
    if (!helpPage.isEmpty())
        text += QLatin1Char(' ') + QObject::tr("IDS_NONE_INSTALL_ITUNES_HELP_%1").arg(helpPage.toHtmlEscaped());
    return text;
}

void mobiledevice_subscribe(QObject* receiver, DeviceEventHandler connected, DeviceEventHandler disconnected) {
    QString message;
    if (!mobiledevice_libraries_loaded() && !mobiledevice_load_libraries(message))
        throw error(message);
    // The old subscription is marked inactive before the new one is made, so its handlers receive
    // no further events.
    mobiledevice_unsubscribe();
    auto sub = std::make_shared<Subscription>();
    sub->receiver = receiver;
    sub->connected = std::move(connected);
    sub->disconnected = std::move(disconnected);
    std::shared_ptr<DeviceBackend> backend = backendOrThrow();
    {
        std::lock_guard lock(gMutex);
        // Stored before backend->subscribe, so that on failure mobiledevice_unsubscribe finds this
        // subscription, clears it and marks it inactive.
        gSubscription = sub;
    }
    QString reason;
    const bool ok = backend->subscribe(
        [sub](DeviceEvent event, const QString& udid) {
            // Checked here on the backend thread and again in deliver on the GUI thread, since
            // unsubscribe can happen between the two.
            if (sub->active.load())
                deliver(sub, event, udid);
        },
        reason);
    if (!ok) {
        mobiledevice_unsubscribe();
        throw error(reason);
    }
}

void mobiledevice_unsubscribe() {
    std::shared_ptr<Subscription> sub;
    {
        std::lock_guard lock(gMutex);
        // The swap under the lock hands the subscription to exactly one caller; a repeated call
        // finds null and returns.
        sub.swap(gSubscription);
    }
    if (!sub)
        return;
    sub->active.store(false);
    if (std::shared_ptr<DeviceBackend> backend = mobiledevice_backend())
        backend->unsubscribe();
}

int mobiledevice_open_session(const QString& udid, QString& errorText, DeviceSession& session) {
    // Closed first, so every failing return leaves session closed.
    session.close();
    const std::shared_ptr<DeviceBackend> backend = mobiledevice_backend();
    if (!backend) {
        errorText = QStringLiteral("Failed to load (Mobile Device) framework.");
        return -1;
    }
    const auto fail = [&](const char* call, int code) {
        // Checked before the text is built, so a step cut short by a cancel throws -1 instead of
        // reporting an error code.
        ServiceAbort::check();  // a step the backend gave up for a cancel
        errorText = QStringLiteral("%1\n\nError code: %2(%3)")
                        .arg(QString::fromUtf8(kSessionTip), QLatin1String(call), QString::number(code));
        return code;
    };
    ServiceAbort::check();
    std::unique_ptr<DeviceConnection> connection;
    // A zero code without a connection is reported as -1.
    if (int rc = backend->connect(udid, connection); rc != 0 || !connection)
        return fail("AMDeviceConnect", rc != 0 ? rc : -1);
    // From here on, returning or throwing drops the connection, which disconnects.
    ServiceAbort::check();
    if (!connection->isPaired()) {
        ServiceAbort::check();
        if (int rc = connection->pair(); rc != 0)
            return fail("AMDevicePair", rc);
    }
    ServiceAbort::check();
    if (int rc = connection->validatePairing(); rc != 0)
        return fail("AMDeviceValidatePairing", rc);
    ServiceAbort::check();
    if (int rc = connection->startSession(); rc != 0)
        return fail("AMDeviceStartSession", rc);
    // The connection moves into session only after every step has succeeded.
    session = DeviceSession(std::move(connection));
    return 0;
}

void mobiledevice_close_session(DeviceSession& session) { session.close(); }

std::unique_ptr<ServiceConnection> mobiledevice_start_service(const QString& udid, const char* serviceName) {
    DeviceSession session = openOrThrow(udid);
    std::unique_ptr<ServiceConnection> connection;
    const QString name = QString::fromLatin1(serviceName);
    ServiceAbort::check();
    const int rc = session->startService(name, connection);
    // Closed whatever rc is; the started connection does not depend on the session staying open.
    session.close();
    // Cancelled during the start: what it started is of no use (the connection
    // is shut down already), and a failure then is the cancel's.
    ServiceAbort::check();
    // A zero code without a connection is reported as -1 in the message.
    if (rc != 0 || !connection)
        throw error(QStringLiteral(
                        "Please turn off Wifi Sync on iTunes to try again.\nTo do this:  Launch iTunes -> "
                        "Connect your device -> Go Summary -> Options -> Uncheck Sync with this device "
                        "over Wi-Fi.\n\nError code: AMDeviceStartService(%1)=%2")
                        .arg(name, QString::number(rc != 0 ? rc : -1)));
    connection->setServiceName(name);
    return connection;
}

QList<CFType> mobiledevice_copy_values(const QString& udid, const QStringList& keys, const QString& domain) {
    DeviceSession session = openOrThrow(udid);
    QList<CFType> values;
    // Values are read in one session, with a cancel check before each key.
    values.reserve(keys.size());
    for (const QString& key : keys) {
        ServiceAbort::check();
        values.append(session->copyValue(domain, key));
    }
    return values;
}

int mobiledevice_set_value(const QString& udid, const QString& domain, const QString& key, const CFType& value) {
    DeviceSession session = openOrThrow(udid);
    ServiceAbort::check();
    // The result code is passed through unchanged; exceptions come only from opening the session
    // or from the cancel check.
    return session->setValue(domain, key, value);
}
