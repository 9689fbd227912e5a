#include "Startup.h"

#include "BuildConfig.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "ios/device/mobiledevice.h"
#include "localdb/workers/UpdateLocalDbThread.h"
#include "platform/sqlite/sqlite_qt.h"
#include "shell/MainWindow.h"
#include "shell/WebLinks.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QTranslator>

int runApplication(QApplication& app, const StartupOptions& options) {
    QTranslator translator;
    // Without the catalogue every text shows as its key; nothing to report.
    if (!translator.load(QStringLiteral(":/en.qm")))
        qWarning() << "no translation catalogue";
    QCoreApplication::installTranslator(&translator);
    struct TranslatorScope {
        QTranslator& t;
        ~TranslatorScope() { QCoreApplication::removeTranslator(&t); }
    } translatorScope{translator};
    // Names the windows that have no title of their own (progress dialogs
    // with an empty one) on the desktop, in place of the program file's name.
    QGuiApplication::setApplicationDisplayName(QCoreApplication::translate("QObject", buildconfig::productName));

    const int version = options.sqliteVersion ? options.sqliteVersion() : sqlite_qt_version();
    if (version != 6) {
        showErrorBox(QStringLiteral("invalid libsqlite_qt."));
        return 1;
    }
    installLogHandler(appDataDir().filePath(QStringLiteral("qlogs")), 10);
    qDebug() << "start" << buildconfig::productName << buildconfig::version;

    const bool iosSupport = options.loadIosSupport ? options.loadIosSupport() : [] {
        QString message;
        mobiledevice_load_libraries(message);
        return mobiledevice_libraries_loaded();
    }();

    MainWindowServices services = options.services;
    if (!services.iosSupportLoaded)
        services.iosSupportLoaded = [iosSupport] { return iosSupport; };
    MainWindow window(nullptr, services);
    window.show();
    qDebug() << "main window shown";

    if (!iosSupport)
        showWarningBox(BoxText::rich(
            mobiledevice_missing_support_text(webPage(QStringLiteral("/vantorisk/connect-ios-help.html")))));

    if (!UpdateLocalDbThread::foldersToConvert().isEmpty()) {
        ProgressForm form(QObject::tr("Converting the local databases to the current format..."), nullptr);
        form.setCancelEnabled(false);
        UpdateLocalDbThread thread(&form);
        runWorker(form, thread);
    }

    // "Yes" to a new version closes the window while start-up's own dialogs
    // may still have been open: then there is nothing left to run.
    if (!options.runEventLoop || !window.isVisible())
        return 0;
    return app.exec();
}
