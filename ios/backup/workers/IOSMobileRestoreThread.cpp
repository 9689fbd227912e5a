/*
 * Runs the backup tool's restore step for a device against the backup under the given root, and
 * turns the tool's failure texts into dialog texts. run() reports an error for a thrown
 * std::exception, returns silently when runTool() returns false, and reports success otherwise.
 * errorText() maps a Find My iPhone refusal to a linked tip, a short-of-space refusal to a size in
 * GB, and any other text to itself plus the restart note.
 */
#include "IOSMobileRestoreThread.h"

#include "BuildConfig.h"
#include "backup2tool.h"
#include "gui/ProgressForm.h"

#include <QRegularExpression>

#include <cmath>

namespace {

BoxText findMyIPhoneTip() {
    const QString label = QStringLiteral(" this tutorial");
    const QString base = QString::fromUtf8(buildconfig::webBase);
    // Without a configured web server the sentence stands without its link.
    const BoxText anchor = BoxText::rich(QStringLiteral("<a href=\"%1/tutorial/turn-off-find-my-iphone.html\">%2</a>"));
    const BoxText link = base.isEmpty() ? BoxText(label) : anchor.arg(base, label);
    return BoxText(QStringLiteral("Please follow %1 to disable \"Find my iPhone\" first and then restart your iPhone "
                                  "to try again.\n\n"))
        .arg(link);
}

}  // namespace

IOSMobileRestoreThread::IOSMobileRestoreThread(IOSDevice* device, const QDir& root, ProgressForm* form,
                                               QObject* parent)
    : BackupToolThread(device, root, form, parent) {}

BoxText IOSMobileRestoreThread::errorText(const char* what) {
    const QString text = QString::fromUtf8(what);
    if (text.contains(QLatin1String("Find My iPhone must be disabled"), Qt::CaseInsensitive))
        return findMyIPhoneTip();
    // Static, so the pattern is compiled once; the case-insensitive option matches the tool's text
    // in any letter case.
    static const QRegularExpression space(
        QStringLiteral("Insufficient free disk space on device to restore \\((\\d+) [^\\d]+ (\\d+)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = space.match(text);
    if (m.hasMatch()) {
        // The second number in the parentheses is taken as bytes: 3221225472 / 1024 / 1024 / 1024
        // gives 3, shown as "3" with one significant digit.
        const double gb = double(m.captured(2).toLongLong()) / 1024 / 1024 / 1024;
        return tr("%1 GB free disk space on your device is required restore data.  Please remove some camera roll "
                  "videos from your device to computer to free up disk space first and then try again.")
            .arg(QString::number(gb, 'g', 1));
    }
    return text + backupToolRestartNote();
}

void IOSMobileRestoreThread::run() {
    reportProgress(form_, tr("Transferring data to Device..."), 0, QString());
    try {
        if (!runTool(BACKUP2TOOL_RESTORE))
            return;  // cancelled before the tool started
    } catch (const std::exception& e) {
        reportError(form_, errorText(e.what()));
        return;
    }
    reportSuccess(form_, QString());
}
