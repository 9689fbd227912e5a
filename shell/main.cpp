#include "shell/QuitOnSignal.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>

#include <cstdio>
#include <unistd.h>

namespace {

// Qt aborts when no platform plugin can start; without a display say so in
// one line instead. A chosen platform (QT_QPA_PLATFORM, -platform) is left to Qt.
bool displayMissing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0)
            return false;
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    if (displayMissing(argc, argv)) {
        std::fprintf(stderr, "%s: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     argc > 0 ? argv[0] : "quillobarte-vantorisk");
        return 2;
    }
    // WebEngine cannot sandbox itself for root and aborts without this.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/quillobarte-vantorisk.png")));
    // Matches the installed menu entry, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillobarte-vantorisk"));
    QuitOnSignal quitOnSignal;
    const int code = runApplication(app, StartupOptions{});
    qDebug() << "exit" << code;
    return code;
}
