// Writes the sample phone's fixture folder: qv-sim-phone-sample SOURCE FOLDER
// copies the text sample SOURCE into FOLDER and adds the media and files of
// SimPhoneMedia.h.
#include "SimPhoneMedia.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the pictures are drawn with QPainter
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: qv-sim-phone-sample SOURCE FOLDER\n", stderr);
        return 2;
    }
    const QDir source(args[1]), target(args[2]);
    for (QDirIterator it(source.absolutePath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        const QString to = target.filePath(source.relativeFilePath(from));
        target.mkpath(QFileInfo(to).path());
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            std::fprintf(stderr, "ERROR: cannot write %s\n", qPrintable(to));
            return 1;
        }
    }
    try {
        simphonemedia::write(target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}
