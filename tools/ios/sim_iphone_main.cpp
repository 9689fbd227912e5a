// The simulated iPhone as a program (SimIPhone.h):
//   qv-sim-iphone STATE UDID SOCKET
// STATE is the fake backup tool's state folder (QUILLOBARTE_FAKE_BACKUP_STATE),
// the iPhone's files are STATE/devices/UDID, SOCKET the simulated usbmuxd's
// UNIX socket. Prints the USBMUXD_SOCKET_ADDRESS to use, then serves until
// it is ended.
#include "SimIPhone.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fputs("usage: qv-sim-iphone STATE UDID SOCKET\n", stderr);
        return 2;
    }
    SimIPhone phone(args[0], args[1], args[2]);
    if (!phone.isListening()) {
        std::fprintf(stderr, "ERROR: cannot listen on %s\n", qPrintable(args[2]));
        return 1;
    }
    if (!phone.deviceFolder().exists())
        std::fprintf(stderr, "warning: %s does not exist: the iPhone holds nothing\n",
                     qPrintable(phone.deviceFolder().absolutePath()));
    std::printf("USBMUXD_SOCKET_ADDRESS=%s\n", phone.socketAddress().constData());
    std::fflush(stdout);
    // Ended by a signal: leave through the event loop so the socket is closed.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { g_stop = 1; });
    QTimer restarts;
    QObject::connect(&restarts, &QTimer::timeout, [&phone] {
        if (g_stop)
            QCoreApplication::quit();
        if (phone.checkRestarts() > 0)
            std::printf("restarted after a restore\n");
        std::fflush(stdout);
    });
    restarts.start(200);
    return app.exec();
}
