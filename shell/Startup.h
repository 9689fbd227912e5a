#pragma once
// Bringing the system up: translations, the SQLite layer check, the log, the
// iOS support, the main window, the conversion of old local databases, and
// the event loop. GUI thread only.
#include "shell/MainWindowServices.h"

#include <functional>

class QApplication;

struct StartupOptions {
    // The SQLite layer's interface version (sqlite_qt_version by default).
    std::function<int()> sqliteVersion;
    // Loads the iOS device support and says whether it is available
    // (mobiledevice_load_libraries and mobiledevice_libraries_loaded by default).
    std::function<bool()> loadIosSupport;
    // Tests run the steps without entering the event loop.
    bool runEventLoop = true;
    // What the main window uses of the device layers (defaults: the real ones).
    MainWindowServices services;
};

// Runs start-up on app and returns the exit code: 1 when the SQLite layer has
// the wrong interface version (nothing else runs then: no log, no window),
// else the event loop's result (0 when runEventLoop is false).
int runApplication(QApplication& app, const StartupOptions& options);
