#include "shell/Startup.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv) {
    // WebEngine cannot sandbox itself for root and aborts without this.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return runApplication(app, StartupOptions{});
}
