#include "BuildConfig.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform/sqlite/sqlite_qt.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTranslator>

#include <unistd.h>

int main(int argc, char** argv) {
    // WebEngine cannot sandbox itself for root and aborts without this.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral(":/en.qm")))
        QCoreApplication::installTranslator(&translator);

    if (sqlite_qt_version() != 6) {
        QMessageBox::critical(nullptr, QString::fromUtf8(buildconfig::productName), QStringLiteral("invalid libsqlite_qt."));
        return 1;
    }
    installLogHandler(appDataDir().filePath(QStringLiteral("qlogs")), 10);
    qDebug() << "start" << buildconfig::productName << buildconfig::version;

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(buildconfig::productName));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
