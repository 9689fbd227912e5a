// The fake device backup tool as a program: point QUILLOBARTE_BACKUP_TOOL at
// it and QUILLOBARTE_FAKE_BACKUP_STATE at its state folder (FakeBackupTool.h).
#include "FakeBackupTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString state = qEnvironmentVariable("QUILLOBARTE_FAKE_BACKUP_STATE");
    if (state.isEmpty()) {
        std::fputs("ERROR: QUILLOBARTE_FAKE_BACKUP_STATE is not set\n", stderr);
        return 2;
    }
    // A hung tool: only SIGKILL ends it (the program's own choice, never the library's).
    if (QFileInfo::exists(QDir(state).absoluteFilePath(QStringLiteral("ignore_sigterm"))))
        std::signal(SIGTERM, SIG_IGN);
    return FakeBackupTool(state).run(app.arguments().mid(1));
}
