// qv-sim-companion: the simulated companion app as a program, for trying the
// system without a phone. Connect to it from "Connect Android Phone via WiFi"
// with the address it listens on.
//
//   qv-sim-companion [--port 48889] [--listen 127.0.0.1] [--fixtures DIR] [--record FILE]
#include "SimCompanionApp.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: qv-sim-companion [--port N] [--listen ADDRESS] [--fixtures DIR] [--record FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quint16 port = 48889;
    QString listen = QStringLiteral("127.0.0.1");
    QString fixtures = QStringLiteral(QV_SIM_SAMPLE_DIR);
    QString record;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString& key = args[i];
        const QString& value = args[++i];
        if (key == QLatin1String("--port"))
            port = quint16(value.toUShort());
        else if (key == QLatin1String("--listen"))
            listen = value;
        else if (key == QLatin1String("--fixtures"))
            fixtures = value;
        else if (key == QLatin1String("--record"))
            record = value;
        else
            return usage();
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts

    SimCompanionApp sim(fixtures);
    if (!record.isEmpty())
        sim.setRecordFile(record);
    if (sim.start(port, listen) == 0) {
        const int error = errno;
        std::fprintf(stderr, "qv-sim-companion: cannot listen on %s:%u: %s\n", qPrintable(listen), unsigned(port),
                     std::strerror(error));
        return 1;
    }
    std::printf("Simulated companion app on %s:%u, serving %s\n%s\nPress Ctrl+C to stop.\n", qPrintable(listen),
                unsigned(sim.controlPort()), qPrintable(fixtures), qPrintable(sim.deviceInfo()));
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.stop();
    return 0;
}
