/*
 * Connects a phone found on USB from a worker thread: it asks Adb for the phone's package list,
 * installs the bundled companion package when that list succeeds but lacks the app, then reads the
 * phone's description through AndroidDeviceInfoReader and reports the outcome through the progress
 * form. A CancelScope tied to the form's cancelled flag spans all of run(), and a cancel arrives
 * as a thrown int that ends the job without a report. The package source and the pause after
 * installing are function-local statics, so tests can replace them through androidconn_testing.
 */
#include "AndroidConnectWithUSBThread.h"

#include "android/Adb.h"
#include "android/workers/AndroidDeviceInfoReader.h"
#include "android/CancelScope.h"

#include "core/FileUtils.h"
#include "gui/ProgressForm.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

const char* const kPackageFile = "com.quillobarte.datasync.apk";

// Returned by reference, so setCompanionPackage changes the source for every later installation;
// the default is a Qt resource path.
QString& packageSource() {
    static QString path = QStringLiteral(":/res/com.quillobarte.datasync.apk");
    return path;
}
// The pause in milliseconds after installing, also replaceable by tests.
int& installSettleMs() {
    static int ms = 5000;
    return ms;
}

// Thrown errors reach the std::exception handler around installCompanionApp in run(), which turns
// them into installFailedText.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toUtf8().toStdString()); }

QString installFailedText(const QString& error) {
    return QStringLiteral("Please go to Google Play on your Android Phone to download and install Quillobarte Data "
                          "Sync first and then try again.\n\nError:") +
           error;
}

// The maker's device-manager tool is not part of this build, so its tip is
// left out of the message.
QString connectFailedText(const QString& error) {
    return QStringLiteral("Please try the following:\n\n"
                          "1 Go to Google Play on your phone to download and installed the latest version "
                          "Quillobarte Data Sync.\n\n"
                          "2 Restart your phone and try again.\n\n") +
           error;
}

}  // namespace

namespace androidconn_testing {
void setCompanionPackage(const QString& path) { packageSource() = path; }
void setInstallSettleMs(int ms) { installSettleMs() = ms; }
}  // namespace androidconn_testing

AndroidConnectWithUSBThread::AndroidConnectWithUSBThread(const QString& serial, ProgressForm* progress,
                                                         QObject* parent)
    : QThread(parent), progress(progress) {
    device.serial = serial;
    device.wifi = false;
}

void AndroidConnectWithUSBThread::installCompanionApp() {
    const QString source = packageSource();
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        fail(QStringLiteral("The package file of Quillobarte Data Sync (%1) is not included with this program, so it "
                            "cannot be installed from here.")
                 .arg(QLatin1String(kPackageFile)));
    const QString target = appDataDir().filePath(QLatin1String(kPackageFile));
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    // A copy whose size differs from the source counts as failed, and the partial copy is removed
    // so no half package stays behind.
    if (!QFile::copy(source, target) || QFileInfo(target).size() != sourceInfo.size()) {
        QFile::remove(target);
        fail(QStringLiteral("Copying the package file of Quillobarte Data Sync to %1 failed.").arg(target));
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qDebug("installing %s on %s", kPackageFile, qUtf8Printable(device.serial));
    Adb().install(device.serial, target);
    // The pause runs under the thread's CancelScope, so a cancel can end it early.
    CancelScope::sleep(installSettleMs());  // the app registers its receiver
}

void AndroidConnectWithUSBThread::run() {
    // Every check in this thread polls the form through this lambda.
    CancelScope scope([form = progress] { return form->cancelled(); });
    try {
        reportProgress(progress, tr("IDS_CHECKING_APK_INSTALL"), -1, QString());
        // Restricted shells refuse the listing although the app may be there:
        // then reading the phone's description decides. Only a listing
        // without the app installs it.
        QString listingError;
        // A failed listing is only recorded: the job goes on to read the description instead of
        // ending here.
        QSet<QString> packages;
        try {
            packages = Adb().packages(device.serial);
        } catch (const std::exception& e) {
            listingError = QString::fromUtf8(e.what());
        }
        // Three cases: the listing failed (no install), it lacks the app (install), or it has the
        // app (skip the install).
        if (listingError.isEmpty() && !packages.contains(QLatin1String(AndroidDevice::kPackage))) {
            // A cancel throws an int, which the std::exception handler below does not catch, so it
            // reaches the outer catch (int).
            CancelScope::check();
            try {
                installCompanionApp();
            } catch (const std::exception& e) {
                // A failed install ends the job with its own message and never tries to read the
                // phone.
                reportError(progress, installFailedText(QString::fromUtf8(e.what())));
                return;
            }
        }
        CancelScope::check();
        reportProgress(progress, tr("IDS_GET_ANDROID_DEVICE_INFO"), 99, QString());
        try {
            AndroidDeviceInfoReader::read(device);
        } catch (const std::exception& e) {
            // When the listing had failed, both errors go into the message, one per line, so the
            // user sees why nothing was installed.
            if (listingError.isEmpty())
                throw;
            throw std::runtime_error((listingError + QLatin1Char('\n') + QString::fromUtf8(e.what())).toStdString());
        }
    } catch (int) {
        return;  // cancelled: the dialog is closed already
    } catch (const std::exception& e) {
        // Every other failure, reading errors included, is shown with the connection advice.
        reportError(progress, connectFailedText(QString::fromUtf8(e.what())));
        return;
    }
    // Reached only after a read without exception; a connected phone with an old app still ends
    // with an error.
    if (AndroidDeviceInfoReader::appRecentEnough(device))
        reportSuccess(progress, QString());
    else
        reportError(progress, AndroidDeviceInfoReader::tooOldMessage());
}
