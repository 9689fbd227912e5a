// Writes the sample iPhone's files (SimIPhoneSample.h): qv-sim-iphone-sample FOLDER
#include "SimIPhoneSample.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the picture is drawn with QPainter
    if (app.arguments().size() != 2) {
        std::fputs("usage: qv-sim-iphone-sample FOLDER\n", stderr);
        return 2;
    }
    try {
        simiphonesample::write(QDir(app.arguments()[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}
